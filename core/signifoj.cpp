// SPDX-License-Identifier: GPL-2.0-or-later
#include "signifoj.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "literoj.h"
#include "rikordo.h"

namespace literfal {

namespace {

constexpr std::string_view kMezPunkto = "\u00b7";  // "·", between a word's parts
constexpr std::size_t kPlejLongaTajpo = 64;        // bytes of a typed word looked at

// The six accented letters in the order of their codes 91..96, lower and upper case.
constexpr std::array<char32_t, 6> kMinuskloj = {U'ŝ', U'ĝ', U'ĉ', U'ĥ', U'ŭ', U'ĵ'};
constexpr std::array<char32_t, 6> kMajuskloj = {U'Ŝ', U'Ĝ', U'Ĉ', U'Ĥ', U'Ŭ', U'Ĵ'};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What NextChar gives for a byte that starts no valid character.
constexpr char32_t kNevalida = 0x110000;

// Decodes the UTF-8 character at `at`, moving `at` past it; kNevalida for a byte that starts
// no valid character (an overlong form, a surrogate, past U+10FFFF), which moves one byte.
char32_t NextChar(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (extra == 0 || lead > 0xF4 || at + extra >= text.size()) {
    ++at;
    return kNevalida;
  }
  char32_t c = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kNevalida;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return kNevalida;
  }
  at += extra + 1;
  return c;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;  // most of a file of meanings is ASCII
    } else if (NextChar(text, at) == kNevalida) {
      return false;
    }
  }
  return true;
}

// The letter code of a letter of the game's alphabet in lower case ('a', U'ĉ'), else 0.
unsigned char CodeOfLower(char32_t c) {
  if (c >= 'a' && c <= 'z' && c != 'q' && c != 'w' && c != 'x' && c != 'y') {
    return static_cast<unsigned char>(c - 'a' + 'A');
  }
  for (std::size_t i = 0; i < kMinuskloj.size(); ++i) {
    if (kMinuskloj[i] == c) return static_cast<unsigned char>(91 + i);
  }
  return 0;
}

char32_t Lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  for (std::size_t i = 0; i < kMajuskloj.size(); ++i) {
    if (kMajuskloj[i] == c) return kMinuskloj[i];
  }
  return c;
}

// The word of a line's parts in letter codes; nothing when a part holds anything but the
// game's letters or the word is not 3 to 7 letters long.
std::optional<std::string> CodesOfParts(std::string_view partoj) {
  std::string codes;
  for (std::size_t at = 0; at < partoj.size();) {
    if (partoj.substr(at, kMezPunkto.size()) == kMezPunkto) {
      at += kMezPunkto.size();
      continue;
    }
    const unsigned char code = CodeOfLower(NextChar(partoj, at));
    if (code == 0 || codes.size() == kRikordo - 1) return std::nullopt;
    codes += static_cast<char>(code);
  }
  if (codes.size() < 3) return std::nullopt;
  return codes;
}

// Splits a line at its tabs into `fields`.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  SplitFields(line, fields);
  return fields;
}

// A control character of C0, DEL or C1 (U+0080..U+009F, "\xC2\x80".."\xC2\x9F" in the UTF-8
// text): a terminal would act on it rather than show it.
bool HasControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return true;
    }
  }
  return false;
}

// `text` read whole as a decimal number.
bool WholeNumber(std::string_view text, std::size_t& number) {
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  return error == std::errc() && stop == end;
}

bool IsLanguageCode(std::string_view code) {
  return code.size() >= 2 && code.size() <= 3 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// "fr_CA.UTF-8@euro", "es-419", "EN" -> "fr", "es", "en".
std::string LanguageOf(std::string_view locale) {
  std::string language;
  for (char c : locale) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    language += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return language;
}

// A reading of a typed word: its letter codes, and how many of its letters are guesses
// (an h-system "ch" read as ĉ, a "u" read as ŭ).
struct Reading {
  std::string codes;
  int guesses = 0;
};

void Read(std::string_view spelling, std::size_t at, Reading& reading, std::vector<Reading>& out);

// Continues a reading with `code` for the letters up to `next`.
void ReadOn(std::string_view spelling, std::size_t next, unsigned char code, bool guess,
            Reading& reading, std::vector<Reading>& out) {
  if (reading.codes.size() == kRikordo - 1) return;  // longer than any word
  reading.codes += static_cast<char>(code);
  reading.guesses += guess ? 1 : 0;
  Read(spelling, next, reading, out);
  reading.guesses -= guess ? 1 : 0;
  reading.codes.pop_back();
}

void Read(std::string_view spelling, std::size_t at, Reading& reading, std::vector<Reading>& out) {
  if (at == spelling.size()) {
    const auto same = std::find_if(out.begin(), out.end(),
                                   [&](const Reading& r) { return r.codes == reading.codes; });
    if (same == out.end()) {
      out.push_back(reading);
    } else {
      same->guesses = std::min(same->guesses, reading.guesses);
    }
    return;
  }
  const char32_t c = Lower(NextChar(spelling, at));
  const unsigned char plain = CodeOfLower(c);
  if (plain == 0) return;
  constexpr std::string_view kWithMark = "sgchuj";  // the base letters of codes 91..96
  const std::size_t base = c < 0x80 ? kWithMark.find(static_cast<char>(c)) : std::string_view::npos;
  if (base != std::string_view::npos && at < spelling.size()) {
    const auto accented = static_cast<unsigned char>(91 + base);
    const char after = spelling[at];
    const char lowerAfter =
        (after >= 'A' && after <= 'Z') ? static_cast<char>(after - 'A' + 'a') : after;
    if (lowerAfter == 'x' || after == (c == 'u' ? '~' : '^')) {
      // x-system or a mark after the letter: no guess
      ReadOn(spelling, at + 1, accented, false, reading, out);
      return;
    }
    if (lowerAfter == 'h' && c != 'u') {
      ReadOn(spelling, at + 1, accented, true, reading, out);  // h-system
    }
  }
  if (c == 'u') ReadOn(spelling, at, 95, true, reading, out);  // the h-system writes ŭ as u
  ReadOn(spelling, at, plain, false, reading, out);
}

}  // namespace

std::string Utf8El(std::string_view codes) {
  std::string word;
  for (char c : codes) {
    const auto code = static_cast<unsigned char>(c);
    if (IsAccented(code)) {
      AppendUtf8(word, kMinuskloj[code - 91]);
    } else if (code >= 'A' && code <= 'Z') {
      word += static_cast<char>(code - 'A' + 'a');
    } else {
      word += '?';
    }
  }
  return word;
}

std::vector<std::string> KodojEl(std::string_view spelling) {
  if (spelling.empty() || spelling.size() > kPlejLongaTajpo) return {};
  std::vector<Reading> readings;
  Reading reading;
  Read(spelling, 0, reading, readings);
  // Only readings of a word's length; the readings with the fewest guesses first, so that
  // a word typed as it is written comes before what its letters could stand for.
  std::erase_if(readings, [](const Reading& r) { return r.codes.size() < 3; });
  std::vector<std::string> codes;
  codes.reserve(readings.size());
  for (int guesses = 0; codes.size() < readings.size(); ++guesses) {
    for (Reading& r : readings) {
      if (r.guesses == guesses) codes.push_back(std::move(r.codes));
    }
  }
  return codes;
}

std::string AsciiEl(std::string_view utf8) {
  // U+00C0..U+00FF by their base letters; '?' for the two signs among them.
  constexpr std::string_view kLatin1 =
      "AAAAAAACEEEEIIIIDNOOOOO?OUUUUYTsaaaaaaaceeeeiiiidnooooo?ouuuuyty";
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t c = NextChar(utf8, at);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    if (const unsigned char code = CodeOfLower(Lower(c)); IsAccented(code)) {
      const char base = BaseLetter(code);
      out += c == Lower(c) ? static_cast<char>(base - 'A' + 'a') : base;
      out += 'x';
    } else if (c >= 0xC0 && c <= 0xFF) {
      out += kLatin1[c - 0xC0];
    } else if (c == 0x152 || c == 0x153) {
      out += c == 0x152 ? "OE" : "oe";
    } else if (c == 0xB7) {
      out += '.';
    } else if (c == 0xA0 || c == 0x202F) {
      out += ' ';  // the no-break spaces of French text
    } else if (c == 0x201C || c == 0x201D || c == 0xAB || c == 0xBB) {
      out += '"';
    } else if (c == 0x2018 || c == 0x2019) {
      out += '\'';
    } else if (c == 0x2013 || c == 0x2014) {
      out += '-';
    } else {
      out += '?';
    }
  }
  return out;
}

std::string ElektuLingvon(const std::vector<std::string>& haveblaj, std::string_view elekto,
                          const std::vector<std::string>& preferoj) {
  const auto have = [&](const std::string& language) {
    return std::find(haveblaj.begin(), haveblaj.end(), language) != haveblaj.end();
  };
  if (std::string chosen = LanguageOf(elekto); have(chosen)) return chosen;
  for (const std::string& preference : preferoj) {
    if (std::string language = LanguageOf(preference); have(language)) return language;
  }
  return std::string(kBazaLingvo);
}

std::vector<std::string> LingvojElMedio(const std::function<const char*(const char*)>& getenv) {
  std::vector<std::string> languages;
  if (const char* list = getenv("LANGUAGE"); list != nullptr) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (colon != 0) languages.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = getenv(name); value != nullptr && *value != '\0') {
      languages.emplace_back(value);
      break;
    }
  }
  return languages;
}

std::optional<Signifoj> Signifoj::FromText(std::string_view text, std::string& eraro) {
  Signifoj signifoj;
  signifoj.teksto_ = std::make_shared<const std::string>(text);
  const std::string_view all = *signifoj.teksto_;
  if (all.empty() || all.back() != '\n') {
    eraro = "the file does not end with a line end (cut short?)";
    return std::nullopt;
  }
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  const auto nextLine = [&]() {
    const std::size_t end = all.find('\n', start);
    const std::string_view line = all.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    return line;
  };
  const auto fail = [&](const std::string& why) {
    eraro = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };

  const std::vector<std::string_view> head = Fields(nextLine());
  std::size_t count = 0;
  if (head.size() != 2 || head[0] != kSignifojKapo || !WholeNumber(head[1], count) || count == 0) {
    return fail("not a file of meanings (it must begin \"" + std::string(kSignifojKapo) +
                "\" and the number of words)");
  }
  if (start == all.size()) return fail("no languages");
  for (std::string_view code : Fields(nextLine())) {
    if (!IsLanguageCode(code)) return fail("\"" + std::string(code) + "\" is not a language code");
    signifoj.lingvoj_.emplace_back(code);
  }
  signifoj.vortoj_.reserve(std::min<std::size_t>(count, VORTNOMBRO));
  std::vector<std::string_view> fields;
  while (start < all.size()) {
    const std::size_t lineStart = start;
    const std::string_view line = nextLine();
    if (!IsValidUtf8(line)) return fail("not UTF-8 text");
    SplitFields(line, fields);
    if (fields.size() != signifoj.lingvoj_.size() + 1) {
      return fail("a word and " + std::to_string(signifoj.lingvoj_.size()) +
                  " meanings were expected");
    }
    const std::optional<std::string> codes = CodesOfParts(fields[0]);
    if (!codes) return fail("\"" + std::string(fields[0]) + "\" is not a word of 3 to 7 letters");
    if (std::any_of(fields.begin() + 1, fields.end(), HasControl)) {
      return fail("a control character in a meaning");
    }
    if (!signifoj.vortoj_.empty() && CompareWords(signifoj.vortoj_.back().kodoj, *codes) >= 0) {
      return fail("\"" + std::string(fields[0]) + "\" is out of the word order");
    }
    if (signifoj.vortoj_.size() == count)
      return fail("more words than the " + std::to_string(count) + " announced");
    signifoj.vortoj_.push_back(
        {*codes, static_cast<std::uint32_t>(lineStart), static_cast<std::uint32_t>(line.size())});
  }
  if (signifoj.vortoj_.size() != count) {
    eraro = "the file has " + std::to_string(signifoj.vortoj_.size()) + " of its " +
            std::to_string(count) + " words (cut short?)";
    return std::nullopt;
  }
  return signifoj;
}

std::optional<Klarigo> Signifoj::Klarigu(std::string_view codes, std::string_view lingvo) const {
  const auto found = std::lower_bound(
      vortoj_.begin(), vortoj_.end(), codes,
      [](const Linio& linio, std::string_view key) { return CompareWords(linio.kodoj, key) < 0; });
  if (found == vortoj_.end() || found->kodoj != codes) return std::nullopt;
  const std::vector<std::string_view> fields =
      Fields(std::string_view(*teksto_).substr(found->komenco, found->longo));
  Klarigo klarigo{Utf8El(codes), std::string(fields[0]), {}, {}};
  for (std::string_view language : {lingvo, kBazaLingvo}) {
    const auto column = std::find(lingvoj_.begin(), lingvoj_.end(), language);
    if (column == lingvoj_.end()) continue;
    const std::string_view gloss = fields[1 + (column - lingvoj_.begin())];
    if (gloss.empty()) continue;
    klarigo.gloso = gloss;
    klarigo.lingvo = language;
    break;
  }
  return klarigo;
}

}  // namespace literfal
