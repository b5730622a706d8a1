// SPDX-License-Identifier: GPL-2.0-or-later
// The meanings in the shell, in-process: the command line, the wrapping, the list printed
// after the game (--signifoj) and the look-up (--signifo), with the word list and the file
// of meanings in a folder of the test's own. The real program in a pseudo-terminal is in
// lflinux_e2e.py (Signifoj).
#include "klarigoj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace literfal {
namespace {

using testing::SignifojText;
using testing::TempDir;
using testing::WordList;
using testing::WriteFile;

using Env = std::map<std::string, std::string>;
using Action = Arguments::Action;

// ---- The command line -------------------------------------------------------------------------

TEST(Arguments, TheOptionsAndNothingElse) {
  // The word is kept only for a look-up and stays empty otherwise, even when words were typed:
  // --signifo kato hundo is Wrong with word "". An empty word after --signifo is still a look-up,
  // while --signifo with nothing after it is Wrong, so a missing argument and an empty one must be
  // told apart.
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string word;
  } cases[] = {
      {{}, Action::Play, ""},
      {{"--signifoj"}, Action::PlayThenExplain, ""},
      {{"--signifo", "ĉevalo"}, Action::LookUp, "ĉevalo"},
      {{"--signifo=cxevalo"}, Action::LookUp, "cxevalo"},
      {{"--signifo", ""}, Action::LookUp, ""},
      {{"--help"}, Action::Help, ""},
      {{"--signifo"}, Action::Wrong, ""},
      {{"--signifo", "kato", "hundo"}, Action::Wrong, ""},
      {{"--signifoj", "kato"}, Action::Wrong, ""},
      {{"--signifoj="}, Action::Wrong, ""},
      {{"--SIGNIFOJ"}, Action::Wrong, ""},
      {{"-h"}, Action::Wrong, ""},
      {{"kato"}, Action::Wrong, ""},
      {{""}, Action::Wrong, ""},
  };
  for (const Case& c : cases) {
    const Arguments arguments = ParseArguments(c.arguments);
    EXPECT_EQ(arguments.action, c.action) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(arguments.word, c.word) << ::testing::PrintToString(c.arguments);
  }
}

TEST(Arguments, TheUsageAndTheHelpArePlainAsciiWithinEightyColumns) {
  const std::string help = Helpo();
  EXPECT_TRUE(help.starts_with(std::string(kUzo) + "\n"));
  // A byte of a UTF-8 sequence fails here whether char is signed (it is below ' ') or unsigned (it
  // is above 126).
  for (char c : help) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << help;
  std::size_t start = 0;
  // start is the first byte after the last line end found. Text after the final line end is not
  // measured in this loop; the check below catches it, since start then falls short of the size.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
  EXPECT_EQ(start, help.size());  // ends with a line end
}

// ---- Wrapping ---------------------------------------------------------------------------------

TEST(Wrap, AtSpacesToTheWidthWithTheIndent) {
  // columns counts the indent of the later lines too: 45 x's in 20 columns with indent 4 come out
  // as 20, then 4 + 16, then 4 + 9. A word is cut only when it is longer than a line, and it first
  // moves to a new line, as the 30 y's after "a" do. A width below 20 counts as 20, and the indent
  // is held to half the width, so 15 in 20 columns becomes 10.
  struct Case {
    std::string text;
    int columns, indent;
    std::string wrapped;
  } cases[] = {
      {"short", 80, 4, "short\n"},
      {"", 80, 4, "\n"},
      {"one two three four five six", 20, 2, "one two three four\n  five six\n"},
      {"aaaaaaaaa bbbbbbbbbb", 20, 2, "aaaaaaaaa bbbbbbbbbb\n"},       // exactly 20
      {"ĉĉĉĉĉĉĉĉĉ ŝŝŝŝŝŝŝŝŝŝ", 20, 2, "ĉĉĉĉĉĉĉĉĉ ŝŝŝŝŝŝŝŝŝŝ\n"},       // characters, not bytes
      {"ĉĉĉĉĉĉĉĉĉ ŝŝŝŝŝŝŝŝŝŝŝ", 20, 2, "ĉĉĉĉĉĉĉĉĉ\n  ŝŝŝŝŝŝŝŝŝŝŝ\n"},  // one more
      {std::string(45, 'x'), 20, 4,
       std::string(20, 'x') + "\n    " + std::string(16, 'x') + "\n    " + std::string(9, 'x') +
           "\n"},
      {"a " + std::string(30, 'y'), 20, 0,
       "a\n" + std::string(20, 'y') + "\n" + std::string(10, 'y') + "\n"},
      {"one two three four five six", 5, 2, "one two three four\n  five six\n"},      // at least 20
      {"aaaa bbbb cccc dddd eeee", 20, 15, "aaaa bbbb cccc dddd\n          eeee\n"},  // half
      {"a  b   c ", 80, 4, "a b c\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wrap(c.text, c.columns, c.indent), c.wrapped)
        << c.text << " in " << c.columns << " columns";
  }
}

// ---- A folder with a word list and a file of meanings -----------------------------------------

// The word list holds AUTO, which the file of meanings has no line for.
const std::vector<std::string> kVortoj = {"AERAS", "AUTO", "A_TO", "KATO", "NOVA", "]EVALO"};
// A line holds the word with a middle dot between its parts, then the English, French and Spanish
// meanings after tabs. The order follows the game's spelling in kVortoj, so ĉevalo (]EVALO) comes
// last. The cases below need both gaps: nova has no meaning at all, ĉevalo no French one.
const std::vector<std::string> kLinioj = {
    "aer·as\tto air (present tense)\taérer (présent)\tairear (presente)",
    "aŭt·o\tcar\tvoiture\tcoche",
    "kat·o\tcat\tchat\tgato",
    "nov·a\t\t\t",
    "ĉeval·o\thorse, a large hoofed mammal kept for riding\t\tcaballo",
};

// GoogleTest builds a new fixture object for each test and the constructor writes both files anew,
// so a test may remove or overwrite them without the next one seeing it.
class Folder : public ::testing::Test {
 protected:
  Folder() {
    WriteFile(Vortoj(), WordList(kVortoj));
    WriteFile(Signifoj(), SignifojText(kLinioj));
  }
  std::string Vortoj() const { return dir_ / "VORTOJ.BIN"; }
  std::string Signifoj() const { return dir_ / "SIGNIFOJ.TXT"; }

  static std::function<const char*(const char*)> Getenv(const Env& env) {
    // env is captured by copy because callers pass temporaries such as Getenv({}). The pointer
    // returned points into that copy, so it is good only while the function object lives. An unset
    // name gives null, as getenv does.
    return [env](const char* name) -> const char* {
      const auto found = env.find(name);
      return found == env.end() ? nullptr : found->second.c_str();
    };
  }

  TempDir dir_;
};

// ---- The list after the game --------------------------------------------------------------

const TextOutput kUtf8{80, true};
const TextOutput kAscii{80, false};

TEST_F(Folder, AfterTheGameEachWordFoundWithItsMeaning) {
  // The order is neither the alphabet's nor the file's, so the expected texts show that the order
  // given is kept. AUTO prints in lower case without a dot and is not taken for aŭto (A_TO),
  // although the file has a line for that.
  const std::vector<std::string> found = {"KATO", "]EVALO", "NOVA", "AUTO", "AERAS"};
  struct Case {
    const char* what;
    // The cases fix which setting wins: LITERFAL_LINGVO goes before LANG, LANGUAGE is a list in
    // which de:es passes over de to es, even where LC_ALL is C, and a language without meanings
    // ends in English.
    Env env;
    // In 30 columns "ĉeval·o — horse, a large" takes 24 and " hoofed" would make it 31, so the
    // line breaks there. Later lines are indented by the 10 characters of "ĉeval·o — ".
    TextOutput output;
    std::string text;
  } cases[] = {
      {"English",
       {},
       kUtf8,
       "La trovitaj vortoj kaj iliaj signifoj (angle):\n"
       "kat·o — cat\n"
       "ĉeval·o — horse, a large hoofed mammal kept for riding\n"
       "nov·a — (neniu signifo)\n"
       "auto — (neniu signifo)\n"
       "aer·as — to air (present tense)\n"},
      {"French, English where it has none",
       {{"LITERFAL_LINGVO", "fr"}, {"LANG", "es_ES.UTF-8"}},
       kUtf8,
       "La trovitaj vortoj kaj iliaj signifoj (france):\n"
       "kat·o — chat\n"
       "ĉeval·o — (angle) horse, a large hoofed mammal kept for riding\n"
       "nov·a — (neniu signifo)\n"
       "auto — (neniu signifo)\n"
       "aer·as — aérer (présent)\n"},
      {"Spanish from the desktop, a terminal without UTF-8",
       {{"LANGUAGE", "de:es"}, {"LC_ALL", "C"}},
       kAscii,
       "La trovitaj vortoj kaj iliaj signifoj (hispane):\n"
       "kat.o - gato\n"
       "cxeval.o - caballo\n"
       "nov.a - (neniu signifo)\n"
       "auto - (neniu signifo)\n"
       "aer.as - airear (presente)\n"},
      {"a language without meanings",
       {{"LITERFAL_LINGVO", "de"}, {"LANG", "de_DE.UTF-8"}},
       {30, true},
       "La trovitaj vortoj kaj iliaj signifoj (angle):\n"
       "kat·o — cat\n"
       "ĉeval·o — horse, a large\n"
       "          hoofed mammal kept\n"
       "          for riding\n"
       "nov·a — (neniu signifo)\n"
       "auto — (neniu signifo)\n"
       "aer·as — to air (present\n"
       "         tense)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignifojPostLudo(found, Signifoj(), Getenv(c.env), c.output), c.text) << c.what;
  }
}

TEST_F(Folder, AfterTheGameOneLineWhenThereIsNothingToExplain) {
  const auto after = [&](const std::vector<std::string>& found) {
    return SignifojPostLudo(found, Signifoj(), Getenv({}), kUtf8);
  };
  EXPECT_EQ(after({}), "Neniu vorto trovita.\n");
  // With no word to explain, the missing file must not show up as an error; only a found word
  // brings its state to light.
  std::filesystem::remove(Signifoj());
  EXPECT_EQ(after({}), "Neniu vorto trovita.\n");
  EXPECT_EQ(after({"KATO"}), "Neniuj signifoj: " + Signifoj() +
                                 ": dosiero ne trovita (No such file or directory)\n");
  WriteFile(Signifoj(), SignifojText(kLinioj, 7));
  EXPECT_EQ(after({"KATO"}),
            "Neniuj signifoj: " + Signifoj() + ": the file has 5 of its 7 words (cut short?)\n");
  // A damaged file's words are said back, and nothing in them acts on the terminal.
  WriteFile(Signifoj(), SignifojText({"k\x1b[2Jat·o\tcat\tchat\tgato"}));
  EXPECT_EQ(after({"KATO"}), "Neniuj signifoj: " + Signifoj() +
                                 ": line 3: \"k?[2Jat·o\" is not a word of 3 to 7 letters\n");
}

// ---- The look-up from the shell ---------------------------------------------------------------

TEST_F(Folder, LookUpInAnySpellingAndLanguage) {
  struct Case {
    // Case does not matter, and ĉ, cx, ch and c^ all reach ]EVALO. A plain u may also mean ŭ, so
    // auto gives both AUTO and A_TO, while auxto gives A_TO alone. In an error the word is said
    // back with control bytes as ? and cut after 64 characters.
    std::string typed;
    Env env;
    TextOutput output;
    // 0 also for a word without a meaning, such as nova; 1 for a word the list lacks. A success
    // writes to out only, a failure to err only.
    int status;
    std::string out, err;
  } cases[] = {
      {"ĉevalo", {}, kUtf8, 0, "ĉeval·o — horse, a large hoofed mammal kept for riding\n", ""},
      {"cxevalo", {}, kUtf8, 0, "ĉeval·o — horse, a large hoofed mammal kept for riding\n", ""},
      {"CHEVALO", {}, kUtf8, 0, "ĉeval·o — horse, a large hoofed mammal kept for riding\n", ""},
      {"c^evalo", {}, kUtf8, 0, "ĉeval·o — horse, a large hoofed mammal kept for riding\n", ""},
      {"Ĉevalo", {{"LANGUAGE", "es"}}, kUtf8, 0, "ĉeval·o — caballo\n", ""},
      {"ĉevalo",
       {{"LITERFAL_LINGVO", "fr"}},
       {40, true},
       0,
       "ĉeval·o — (angle) horse, a large hoofed\n          mammal kept for riding\n",
       ""},
      {"ĉevalo",
       {{"LANG", "C"}},
       kAscii,
       0,
       "cxeval.o - horse, a large hoofed mammal kept for riding\n",
       ""},
      {"aeras", {{"LC_MESSAGES", "fr_FR.UTF-8"}}, kUtf8, 0, "aer·as — aérer (présent)\n", ""},
      {"aeras", {{"LC_MESSAGES", "fr_FR.UTF-8"}}, kAscii, 0, "aer.as - aerer (present)\n", ""},
      {"nova", {}, kUtf8, 0, "nov·a — (neniu signifo)\n", ""},
      // Both readings of "auto" are words of this list; the one as typed has no line.
      {"auto", {}, kUtf8, 0, "auto — (neniu signifo)\naŭt·o — car\n", ""},
      {"auxto", {}, kUtf8, 0, "aŭt·o — car\n", ""},
      {"domo", {}, kUtf8, 1, "", "lflinux: la vortlisto ne havas la vorton \"domo\"\n"},
      {"qato", {}, kUtf8, 1, "", "lflinux: la vortlisto ne havas la vorton \"qato\"\n"},
      {"ĉĉĉ", {}, kAscii, 1, "", "lflinux: la vortlisto ne havas la vorton \"cxcxcx\"\n"},
      {"\x1b[2J", {}, kUtf8, 1, "", "lflinux: la vortlisto ne havas la vorton \"?[2J\"\n"},
      {std::string(100, 'a'),
       {},
       kUtf8,
       1,
       "",
       "lflinux: la vortlisto ne havas la vorton \"" + std::string(64, 'a') + "...\"\n"},
  };
  for (const Case& c : cases) {
    const CommandResult result =
        SerchuSignifon(c.typed, Vortoj(), Signifoj(), Getenv(c.env), c.output);
    EXPECT_EQ(result.status, c.status) << c.typed;
    EXPECT_EQ(result.out, c.out) << c.typed;
    EXPECT_EQ(result.err, c.err) << c.typed;
  }
}

TEST_F(Folder, LookUpWithAFileMissingOrDamaged) {
  // Each call reads the files as they are at that moment, so the changes made between the calls
  // below take effect.
  const auto lookUp = [&](std::string_view typed) {
    return SerchuSignifon(typed, Vortoj(), Signifoj(), Getenv({}), kUtf8);
  };
  std::filesystem::remove(Signifoj());
  CommandResult result = lookUp("kato");
  EXPECT_EQ(result.status, kExitNoData);
  EXPECT_EQ(result.out, "");
  // The words "neniuj signifoj" mark trouble with the file of meanings; errors of the word list
  // further down go without them.
  EXPECT_EQ(result.err, "lflinux: neniuj signifoj: " + Signifoj() +
                            ": dosiero ne trovita (No such file or directory)\n");
  EXPECT_EQ(lookUp("domo").status, kExitNotAWord);  // the word list answers that first

  WriteFile(Signifoj(), "LITERFAL-SIGNIFOJ 1\t5\nen\n");
  result = lookUp("kato");
  EXPECT_EQ(result.status, kExitNoData);
  EXPECT_EQ(result.err, "lflinux: neniuj signifoj: " + Signifoj() +
                            ": the file has 0 of its 5 words (cut short?)\n");

  // The file of meanings is still the damaged one from above, yet the error names the word list:
  // that one is read first, and its failure ends the look-up.
  std::filesystem::remove(Vortoj());
  result = lookUp("kato");
  EXPECT_EQ(result.status, kExitNoData);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "lflinux: " + Vortoj() + ": dosiero ne trovita (No such file or directory)\n");
  // The word list is gone, yet this is not kExitNoData as for kato: a spelling that no word can
  // have is refused without needing the list.
  EXPECT_EQ(lookUp("qato").status, kExitNotAWord);  // no word in any list

  // A file that is there but too short is a reading error, with the same status as a missing one.
  WriteFile(Vortoj(), "short");
  result = lookUp("kato");
  EXPECT_EQ(result.status, kExitNoData);
  EXPECT_EQ(result.err,
            "lflinux: " + Vortoj() + ": eraro en legado (file is too short (5 of 141616 bytes))\n");
}

}  // namespace
}  // namespace literfal
