// SPDX-License-Identifier: GPL-2.0-or-later
#include "klarigoj.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "ioerror.h"
#include "nomo.h"
#include "signifdosiero.h"
#include "terminal.h"
#include "vortdosiero.h"

namespace literfal {

namespace {

// Wrap raises any smaller width to this, so with an indent of at most half the width a line keeps
// at least 10 columns for text.
constexpr int kPlejMallarga = 20;            // columns: a narrower terminal is taken as this
constexpr std::size_t kPlejLongaEho = 64;    // bytes of a typed word said back
constexpr std::string_view kStreko = " — ";  // between a word's parts and its meaning

// The languages by their names as an Esperanto adverb: "angle", "in English".
std::string LingvoNomo(std::string_view code) {
  // A code that is not in the table is returned as it stands, so "sv" is shown as "sv".
  constexpr std::pair<std::string_view, std::string_view> kNomoj[] = {
      {"en", "angle"},   {"fr", "france"}, {"es", "hispane"},   {"ca", "katalune"},
      {"de", "germane"}, {"it", "itale"},  {"pt", "portugale"}, {"nl", "nederlande"},
      {"pl", "pole"},    {"ru", "ruse"},
  };
  for (const auto& [kodo, nomo] : kNomoj) {
    if (kodo == code) return std::string(nomo);
  }
  return std::string(code);
}

// UTF-8 text made safe for a terminal (no control character acts, nothing turns a line
// around), in its character set.
std::string ForTerminal(std::string_view text, const TextOutput& output) {
  // The cleaning works on the UTF-8 text whatever the terminal shows; only its result goes through
  // AsciiEl.
  const std::string safe = SafeTerminalName(text, TerminalCharset::Utf8);
  return output.utf8 ? safe : AsciiEl(safe);
}

// The columns a line of UTF-8 text takes: one for each character.
int Columns(std::string_view text) {
  // Counts the bytes that do not continue a character (10xxxxxx): kStreko is 5 bytes but 3
  // columns.
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The bytes of the first `columns` characters of `text`.
std::size_t BytesOf(std::string_view text, int columns) {
  // Each step takes a lead byte and all its continuation bytes, so a cut never falls inside a
  // character. A text with fewer characters gives its whole size.
  std::size_t at = 0;
  for (int n = 0; at < text.size() && n < columns; ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

std::string Getenv(const std::function<const char*(const char*)>& getenv, const char* name) {
  // An unset variable gives a null pointer, from which no std::string may be built; it becomes the
  // same as an empty one.
  const char* value = getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

// ---- The command line -------------------------------------------------------------------------

Arguments ParseArguments(const std::vector<std::string>& arguments) {
  using Action = Arguments::Action;
  // The word may follow as its own argument or after the equals sign. The counts are compared
  // exactly, so one argument too many gives Wrong, and "--signifo=" alone is a LookUp of an empty
  // word.
  constexpr std::string_view kSignifoEgala = "--signifo=";
  if (arguments.empty()) return {Action::Play, {}};
  if (arguments.size() == 1 && arguments[0] == "--signifoj") return {Action::PlayThenExplain, {}};
  if (arguments.size() == 1 && arguments[0] == "--help") return {Action::Help, {}};
  if (arguments.size() == 2 && arguments[0] == "--signifo") return {Action::LookUp, arguments[1]};
  if (arguments.size() == 1 && arguments[0].starts_with(kSignifoEgala)) {
    return {Action::LookUp, arguments[0].substr(kSignifoEgala.size())};
  }
  return {Action::Wrong, {}};
}

std::string Helpo() {
  return std::string(kUzo) +
         "\n"
         "Literfal: vortludo de falantaj literoj por terminalo.\n"
         "  (sen opcio)       ludu\n"
         "  --signifoj        ludu; post la fino montru la trovitajn vortojn kun iliaj\n"
         "                    signifoj\n"
         "  --signifo VORTO   montru la partojn kaj la signifon de VORTO (ankau skribita\n"
         "                    cx, ch au c^ por la supersignitaj literoj)\n"
         "  --help            montru la helpon\n"
         "La lingvon de la signifoj elektas LITERFAL_LINGVO (ekz. en, fr, es), alie la\n"
         "lingvo de la medio (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); angle, se tiu lingvo\n"
         "ne havas signifojn.\n";
}

// ---- Text for the shell's terminal ----------------------------------------------------------

TextOutput StandardOutput() {
  TextOutput output;
  struct winsize size {};
  // The call fails when standard output is no terminal, and a terminal may report 0 columns; in
  // both cases output.columns keeps its initial value.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    output.columns = size.ws_col;
  }
  output.utf8 = LocaleCharset() == TerminalCharset::Utf8;
  return output;
}

// Fills each line with as many words as fit and indents every line but the first. Runs of spaces
// shrink to one, and the text ends with a line break even when it is empty. With 20 columns and
// indent 4, words of 10, 9 and 3 characters give a line of 10 + 1 + 9 = 20, then the third word at
// column 5 of the next.
std::string Wrap(std::string_view text, int columns, int indent) {
  columns = std::max(columns, kPlejMallarga);
  // Bounded after the width is raised, since the bound depends on it: columns 10 and indent 30
  // become 20 and 10.
  indent = std::clamp(indent, 0, columns / 2);
  std::string out;
  int used = 0;       // columns of the line so far
  bool empty = true;  // no word on the line yet
  const auto newLine = [&] {
    out += '\n';
    out.append(static_cast<std::size_t>(indent), ' ');
    used = indent;
    empty = true;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    int width = Columns(word);
    // The 1 is the space before the word. newLine sets `empty` again, so no space is added after
    // the indent.
    if (!empty && used + 1 + width > columns) newLine();
    if (!empty) {
      out += ' ';
      ++used;
    }
    // Runs only on a line without words, where `used` is 0 or the indent, so each pass takes at
    // least one character and the loop ends. With 20 columns and indent 4, a word of 25 characters
    // is split into 20 and 5.
    while (used + width > columns) {  // a word longer than a line
      const std::size_t bytes = BytesOf(word, columns - used);
      out += word.substr(0, bytes);
      word.remove_prefix(bytes);
      width = Columns(word);
      newLine();
    }
    out += word;
    used += width;
    empty = false;
  }
  out += '\n';
  return out;
}

// ---- The meanings -------------------------------------------------------------------------------

std::string LegataLingvo(const std::vector<std::string>& haveblaj,
                         const std::function<const char*(const char*)>& getenv) {
  return ElektuLingvon(haveblaj, Getenv(getenv, kLingvoVariablo), LingvojElMedio(getenv));
}

std::string KlarigoTeksto(const std::optional<Klarigo>& klarigo, std::string_view codes,
                          std::string_view lingvo, const TextOutput& output) {
  // Converted before it is measured, because the indent must match the columns really shown. On a
  // UTF-8 terminal, parts of 2 characters and the dash make 5 columns, and further lines start
  // under the meaning's first letter, unless Wrap limits the indent.
  const std::string head =
      ForTerminal((klarigo ? klarigo->partoj : Utf8El(codes)) + std::string(kStreko), output);
  std::string gloss;
  // An entry with an empty gloss is shown like no entry. A gloss in another language than the one
  // asked for is marked with its name: asked for "fr" and given "en", it starts with "(angle) ".
  if (!klarigo || klarigo->gloso.empty()) {
    gloss = "(neniu signifo)";
  } else if (klarigo->lingvo != lingvo) {
    gloss = "(" + LingvoNomo(klarigo->lingvo) + ") " + klarigo->gloso;
  } else {
    gloss = klarigo->gloso;
  }
  return Wrap(head + ForTerminal(gloss, output), output.columns, Columns(head));
}

std::string SignifojPostLudo(const std::vector<std::string>& trovitaj, const std::string& signifoj,
                             const std::function<const char*(const char*)>& getenv,
                             const TextOutput& output) {
  // Tested before loading, so a game without words gives this line even when the meanings cannot
  // be read.
  if (trovitaj.empty()) return "Neniu vorto trovita.\n";
  std::string noto;
  const std::optional<Signifoj> dosiero = LoadSignifoj(noto, signifoj);
  if (!dosiero) return ForTerminal("Neniuj signifoj: " + noto, output) + "\n";
  const std::string lingvo = LegataLingvo(dosiero->Lingvoj(), getenv);
  std::string text = "La trovitaj vortoj kaj iliaj signifoj (" + LingvoNomo(lingvo) + "):\n";
  for (const std::string& codes : trovitaj) {
    text += KlarigoTeksto(dosiero->Klarigu(codes, lingvo), codes, lingvo, output);
  }
  return text;
}

CommandResult SerchuSignifon(std::string_view typed, const std::string& vortoj,
                             const std::string& signifoj,
                             const std::function<const char*(const char*)>& getenv,
                             const TextOutput& output) {
  std::vector<std::string> found;
  // One spelling may have several readings; those in the list are all kept and each is explained.
  // Without any reading the list is not loaded, and the answer is kExitNotAWord even if the list
  // cannot be read.
  if (const std::vector<std::string> readings = KodojEl(typed); !readings.empty()) {
    try {
      const Vortaro vortaro = INITVORT(vortoj);
      std::copy_if(readings.begin(), readings.end(), std::back_inserter(found),
                   [&](const std::string& codes) { return vortaro.EKZISTAS(codes); });
    } catch (const IoError& error) {
      return {kExitNoData,
              {},
              ForTerminal(
                  "lflinux: " + error.File() + ": " + error.Kialo() + " (" + error.Reason() + ")",
                  output) +
                  "\n"};
    }
  }
  if (found.empty()) {
    std::string said = CutName(typed, kPlejLongaEho);
    // The dots appear only when CutName returned less than was typed.
    if (said.size() < typed.size()) said += "...";
    return {
        kExitNotAWord,
        {},
        ForTerminal("lflinux: la vortlisto ne havas la vorton \"" + said + "\"", output) + "\n"};
  }
  // Loaded only once the word is known, so a word not in the list gives kExitNotAWord whatever the
  // state of the meanings file.
  std::string noto;
  const std::optional<Signifoj> dosiero = LoadSignifoj(noto, signifoj);
  if (!dosiero) {
    return {kExitNoData, {}, ForTerminal("lflinux: neniuj signifoj: " + noto, output) + "\n"};
  }
  const std::string lingvo = LegataLingvo(dosiero->Lingvoj(), getenv);
  CommandResult result;
  // A listed word without a meaning is no failure: its line says "(neniu signifo)" and the
  // result's code stays as it was initialized.
  for (const std::string& codes : found) {
    result.out += KlarigoTeksto(dosiero->Klarigu(codes, lingvo), codes, lingvo, output);
  }
  return result;
}

}  // namespace literfal
