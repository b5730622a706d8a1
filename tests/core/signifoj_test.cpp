// SPDX-License-Identifier: GPL-2.0-or-later
// The meanings of the words: the file's reading and its faults, a word explained in a
// language, the spellings a person types, text for a terminal without UTF-8, the choice of
// the language, and the file read from the disk.
#include "signifoj.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "signifdosiero.h"
#include "test_support.h"

namespace literfal {
namespace {

using testing::SignifojText;
using testing::TempDir;
using testing::WriteFile;

// The words' lines of the fixture, in the word order (the accented letters' codes 91..96
// come after Z): every language, a French gloss missing, no gloss at all.
const std::vector<std::string> kLinioj = {
    "aer·as\tto air (present tense)\taérer (présent)\tairear (presente)",
    "aŭt·o\tcar\tvoiture\tcoche",
    "kat·o\tcat\tchat\tgato",
    "nov·a\t\t\t",
    "ĉeval·o\thorse\t\tcaballo",
};

// Goes through the same FromText that the fault table below exercises, with no file on the disk,
// and returns a new object to each caller, so no test depends on what another did.
Signifoj Fixture() {
  std::string eraro;
  std::optional<Signifoj> signifoj = Signifoj::FromText(SignifojText(kLinioj), eraro);
  EXPECT_TRUE(signifoj) << eraro;
  return *signifoj;
}

// ---- The file ---------------------------------------------------------------------------------

TEST(Signifoj, ReadsTheLanguagesAndTheWords) {
  const Signifoj signifoj = Fixture();
  // The order matters: it is the order of the gloss columns in the word lines, English first.
  EXPECT_EQ(signifoj.Lingvoj(), (std::vector<std::string>{"en", "fr", "es"}));
  // "nov·a", which has three empty glosses, counts as a word like the rest, so the count is 5 and
  // not 4.
  EXPECT_EQ(signifoj.Nombro(), kLinioj.size());
}

TEST(Signifoj, FaultsAreRefusedWithTheirLine) {
  std::vector<std::string> swapped = kLinioj;
  std::swap(swapped[1], swapped[2]);
  std::vector<std::string> twice = kLinioj;
  // Two equal neighbours: the order must be strictly rising, so the second "kat·o" is refused with
  // the same message as a word out of place.
  twice[1] = twice[2];
  // Changes one word line and keeps the number of lines, so the header's count still fits and the
  // fault under test is the first one the reader meets.
  const auto with = [](std::size_t i, std::string line) {
    std::vector<std::string> lines = kLinioj;
    lines[i] = std::move(line);
    return SignifojText(lines);
  };
  // Cutting 3 bytes off the end takes the last line end with it, which is the fault reported,
  // before the half word line is looked at.
  const std::string good = SignifojText(kLinioj);
  struct Case {
    const char* what;
    std::string text;
    // Compared whole. Faults of a single line begin with its number; a text cut short or with too
    // few words has no line to name.
    std::string eraro;
  } cases[] = {
      {"empty", "", "the file does not end with a line end (cut short?)"},
      {"cut in a line", good.substr(0, good.size() - 3),
       "the file does not end with a line end (cut short?)"},
      {"another format", "LITERFAL-SIGNIFOJ 2\t5\n" + good.substr(good.find('\n') + 1),
       "line 1: not a file of meanings (it must begin \"LITERFAL-SIGNIFOJ 1\" and the number of "
       "words)"},
      {"no count", "LITERFAL-SIGNIFOJ 1\nen\n",
       "line 1: not a file of meanings (it must begin "
       "\"LITERFAL-SIGNIFOJ 1\" and the number of words)"},
      {"count not a number", SignifojText(kLinioj).replace(20, 1, "5x"),
       "line 1: not a file of meanings (it must begin \"LITERFAL-SIGNIFOJ 1\" and the number of "
       "words)"},
      {"no words announced", SignifojText({}, 0),
       "line 1: not a file of meanings (it must begin \"LITERFAL-SIGNIFOJ 1\" and the number of "
       "words)"},
      {"no languages", "LITERFAL-SIGNIFOJ 1\t5\n", "line 1: no languages"},
      {"a language in capitals", "LITERFAL-SIGNIFOJ 1\t1\nen\tFR\nkat·o\tcat\tchat\n",
       "line 2: \"FR\" is not a language code"},
      {"fewer words than announced", SignifojText(kLinioj, 6),
       "the file has 5 of its 6 words (cut short?)"},
      {"more words than announced", SignifojText(kLinioj, 4),
       "line 7: more words than the 4 announced"},
      {"a meaning missing", with(2, "kat·o\tcat\tchat"),
       "line 5: a word and 3 meanings were expected"},
      {"a meaning too many", with(2, "kat·o\tcat\tchat\tgato\tKatze"),
       "line 5: a word and 3 meanings were expected"},
      {"out of order", SignifojText(swapped), "line 5: \"aŭt·o\" is out of the word order"},
      {"twice", SignifojText(twice), "line 5: \"kat·o\" is out of the word order"},
      {"not UTF-8", with(2, "kat·o\tcat\tch\xe2t\tgato"), "line 5: not UTF-8 text"},
      {"an overlong form", with(2, "kat·o\tcat\tch\xc1\xa1t\tgato"), "line 5: not UTF-8 text"},
      {"a control character", with(2, "kat·o\tc\x1b[2Jat\tchat\tgato"),
       "line 5: a control character in a meaning"},
      {"a C1 control",
       with(2,
            "kat·o\tc\xc2\x9b"
            "2Jat\tchat\tgato"),
       "line 5: a control character in a meaning"},
      {"Windows line ends", with(2, "kat·o\tcat\tchat\tgato\r"),
       "line 5: a control character in a meaning"},
      {"a letter not of the game", with(2, "kaw·o\tcat\tchat\tgato"),
       "line 5: \"kaw·o\" is not a word of 3 to 7 letters"},
      {"a digit", with(2, "ka2·o\tcat\tchat\tgato"),
       "line 5: \"ka2·o\" is not a word of 3 to 7 letters"},
      {"capitals", with(2, "Kat·o\tcat\tchat\tgato"),
       "line 5: \"Kat·o\" is not a word of 3 to 7 letters"},
      {"too short", with(2, "ka\tcat\tchat\tgato"),
       "line 5: \"ka\" is not a word of 3 to 7 letters"},
      {"too long", with(2, "kat·oj·ojn\tcat\tchat\tgato"),
       "line 5: \"kat·oj·ojn\" is not a word of 3 to 7 letters"},
  };
  for (const Case& c : cases) {
    // New for each case, so a message left by the case before can't pass for this one's.
    std::string eraro;
    EXPECT_FALSE(Signifoj::FromText(c.text, eraro)) << c.what;
    EXPECT_EQ(eraro, c.eraro) << c.what;
  }
}

// ---- A word explained -------------------------------------------------------------------------

TEST(Signifoj, ExplainsInTheChosenLanguageElseInEnglish) {
  const Signifoj signifoj = Fixture();
  struct Case {
    // The key is the word in letter codes without the dots between its parts: "aŭt·o" is found as
    // A_TO, '_' being code 95.
    std::string codes, lingvo;
    // In the order word, word in parts, gloss, language of the gloss. The last is the language
    // really given, not the one asked for: ]EVALO in French has an empty gloss and yields "horse"
    // with "en". With no English either, both are empty, yet the word is still found.
    Klarigo klarigo;
  } cases[] = {
      {"AERAS", "fr", {"aeras", "aer·as", "aérer (présent)", "fr"}},
      {"AERAS", "es", {"aeras", "aer·as", "airear (presente)", "es"}},
      {"AERAS", "en", {"aeras", "aer·as", "to air (present tense)", "en"}},
      {"A_TO", "es", {"aŭto", "aŭt·o", "coche", "es"}},
      {"]EVALO", "es", {"ĉevalo", "ĉeval·o", "caballo", "es"}},
      {"]EVALO", "fr", {"ĉevalo", "ĉeval·o", "horse", "en"}},  // no French: the English
      {"KATO", "de", {"kato", "kat·o", "cat", "en"}},          // a language not in the file
      {"KATO", "", {"kato", "kat·o", "cat", "en"}},
      {"NOVA", "fr", {"nova", "nov·a", "", ""}},  // no gloss at all
  };
  for (const Case& c : cases) {
    const std::optional<Klarigo> klarigo = signifoj.Klarigu(c.codes, c.lingvo);
    // Must stop the test here: the lines below read through the optional.
    ASSERT_TRUE(klarigo) << c.codes;
    EXPECT_EQ(klarigo->vorto, c.klarigo.vorto) << c.codes;
    EXPECT_EQ(klarigo->partoj, c.klarigo.partoj) << c.codes;
    EXPECT_EQ(klarigo->gloso, c.klarigo.gloso) << c.codes << " " << c.lingvo;
    EXPECT_EQ(klarigo->lingvo, c.klarigo.lingvo) << c.codes << " " << c.lingvo;
  }
}

// Near misses for a search in sorted words: KAT and "]" are beginnings of words in the list, KATOJ
// is one with a letter more, AAA sorts before the first word and ZZZ between NOVA and ]EVALO,
// since ']' comes after 'Z'. "kato" fails because keys are codes, in capitals.
TEST(Signifoj, WordsWithoutALineAreNotExplained) {
  const Signifoj signifoj = Fixture();
  for (const char* codes : {"DOMO", "KAT", "KATOJ", "AAA", "ZZZ", "]", "", "kato"}) {
    EXPECT_FALSE(signifoj.Klarigu(codes, "en")) << codes;
  }
}

TEST(Signifoj, LetterCodesToRealLetters) {
  // The six codes 91..96 in a row; the doubled backslash is one character, code 92.
  EXPECT_EQ(Utf8El("[\\]^_`"), "ŝĝĉĥŭĵ");
  EXPECT_EQ(Utf8El("]EVALO"), "ĉevalo");
  EXPECT_EQ(Utf8El("A_TO"), "aŭto");
  // A byte that is no letter code becomes one '?', so the text keeps its number of letters.
  EXPECT_EQ(Utf8El("K1 "), "k??");
}

// ---- A typed word -----------------------------------------------------------------------------

TEST(KodojEl, EveryCommonSpellingInAnyCase) {
  using Codes = std::vector<std::string>;
  struct Case {
    std::string typed;
    // Every reading of the typed word, the one as typed first; empty when it can't be a word of
    // the game. Two doubtful pairs give 2 x 2 readings: "shangho" may hold ŝ or SH and ĝ or GH. An
    // x, ^ or ~ after the letter leaves no doubt, so "cxevalo" has one reading. The length limit
    // of 3 to 7 counts letters and not bytes: "ĉu" is three bytes but two letters, and is refused.
    Codes codes;
  } cases[] = {
      {"ĉevalo", {"]EVALO"}},
      {"Ĉevalo", {"]EVALO"}},
      {"ĈEVALO", {"]EVALO"}},
      {"cxevalo", {"]EVALO"}},
      {"CXEVALO", {"]EVALO"}},
      {"cXevalo", {"]EVALO"}},
      {"c^evalo", {"]EVALO"}},
      {"chevalo", {"CHEVALO", "]EVALO"}},  // the letters as typed first, then the guess
      {"CHEVALO", {"CHEVALO", "]EVALO"}},
      {"aŭto", {"A_TO"}},
      {"auxto", {"A_TO"}},
      {"au~to", {"A_TO"}},
      {"auto", {"AUTO", "A_TO"}},
      {"ŝanĝo", {"[AN\\O"}},
      {"sxangxo", {"[AN\\O"}},
      {"shangho", {"SHANGHO", "[ANGHO", "SHAN\\O", "[AN\\O"}},
      {"hhoro", {"HHORO", "^ORO"}},
      {"jxus", {"`US", "`_S"}},  // the h-system's ŭ is a guess after any letter
      {"ĵus", {"`US", "`_S"}},
      {"kato", {"KATO"}},
      {"KaTo", {"KATO"}},
      // No word of the game: letters it has not, digits, signs, too long or too short.
      {"quo", {}},
      {"wato", {}},
      {"yen", {}},
      {"kat0", {}},
      {"kato!", {}},
      {"ka to", {}},
      {"kattoj", {"KATTOJ"}},
      {"katojnn", {"KATOJNN"}},
      {"katojnnn", {}},
      {std::string(65, 'a'), {}},
      {"ka", {}},
      {"ĉu", {}},
      {"", {}},
      {"\xff\xfe", {}},
      {"c^", {}},
      {"naïve", {}},
  };
  // Whole lists are compared, so a reading too many or in another order fails as well.
  for (const Case& c : cases) EXPECT_EQ(KodojEl(c.typed), c.codes) << c.typed;
}

// ---- Text for a terminal without UTF-8 --------------------------------------------------------

TEST(AsciiEl, EsperantoInTheXSystemOtherLettersPlain) {
  struct Case {
    std::string utf8, ascii;
  } cases[] = {
      {"ĉeval·o — horse", "cxeval.o - horse"},
      {"ŝĝĉĥŭĵ ŜĜĈĤŬĴ", "sxgxcxhxuxjx SxGxCxHxUxJx"},
      {"aérer (présent)", "aerer (present)"},
      {"niño, ÀÉÎÕÜÇ ß", "nino, AEIOUC s"},
      {"œuvre Œ", "oeuvre OE"},
      {"‘x’ – “y” «z»", "'x' - \"y\" \"z\""},
      {"mot\u00a0: fin", "mot : fin"},
      {"×÷", "??"},
      {"日本", "??"},
      {"a\xff"
       "b",
       "a?b"},
      {"plain ASCII ~^", "plain ASCII ~^"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AsciiEl(c.utf8), c.ascii) << c.utf8;
}

// ---- The language -----------------------------------------------------------------------------

TEST(ElektuLingvon, TheSettingElseTheFirstPreferenceWithGlossesElseEnglish) {
  // Stands for what Lingvoj() returns for the fixture.
  const std::vector<std::string> built = {"en", "fr", "es"};
  struct Case {
    // Cut down to its language and compared without regard to case, so "ES" and "fr_BE.UTF-8" both
    // count. A setting that names a language not in the list is passed over like an empty one.
    std::string elekto;
    // Tried in order, each cut at its region, encoding or modifier: "es_ES@euro" is tried as "es".
    // "C.UTF-8" names no language of the list and doesn't end the search, so the "fr" after it is
    // chosen.
    std::vector<std::string> preferoj;
    std::string lingvo;
  } cases[] = {
      {"", {"fr_CA.UTF-8"}, "fr"},
      {"", {"es-419"}, "es"},
      {"", {"C"}, "en"},
      {"", {"POSIX"}, "en"},
      {"", {"C.UTF-8", "fr"}, "fr"},
      {"", {"de_DE.UTF-8", "es_ES@euro", "fr"}, "es"},  // German not built: the next
      {"", {"pt_BR"}, "en"},
      {"", {}, "en"},
      {"fr", {"es"}, "fr"},
      {"ES", {"fr"}, "es"},
      {"fr_BE.UTF-8", {}, "fr"},
      {"de", {"es", "fr"}, "es"},  // a setting not built: the preferences
      {"xx", {}, "en"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ElektuLingvon(built, c.elekto, c.preferoj), c.lingvo)
        << c.elekto << " / " << ::testing::PrintToString(c.preferoj);
  }
  // A caller can't take the result to be one of the languages it passed in.
  EXPECT_EQ(ElektuLingvon({"fr"}, "", {"de"}), "en");  // English even when not in the file
}

TEST(LingvojElMedio, LanguageThenTheFirstOfTheLocaleVariables) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    // The entries of LANGUAGE, split at the colons with the empty ones dropped, then one more: the
    // first of LC_ALL, LC_MESSAGES and LANG that isn't empty. The values stay as written, and a
    // "C" in LC_ALL hides the variables after it.
    std::vector<std::string> lingvoj;
  } cases[] = {
      {{}, {}},
      {{{"LANG", "fr_FR.UTF-8"}}, {"fr_FR.UTF-8"}},
      {{{"LANGUAGE", "es:fr::de"}, {"LANG", "en_US.UTF-8"}}, {"es", "fr", "de", "en_US.UTF-8"}},
      {{{"LANGUAGE", ""}, {"LC_MESSAGES", "es_ES"}}, {"es_ES"}},
      {{{"LC_ALL", "C"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "es_ES"}}, {"C"}},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "es_ES"}}, {"fr_FR"}},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "es_ES"}}, {"es_ES"}},
      {{{"LC_CTYPE", "fr_FR"}}, {}},  // not a language setting
  };
  for (const Case& c : cases) {
    // Takes the place of the real getenv, so the result doesn't depend on the machine's own
    // settings. It keeps unset (null) apart from set but empty (""), as both occur in the table.
    // The pointers lead into the case's map, which outlives the call.
    const auto getenv = [&](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(LingvojElMedio(getenv), c.lingvoj) << ::testing::PrintToString(c.env);
  }
}

// ---- The file on the disk ---------------------------------------------------------------------

TEST(LoadSignifoj, AFileOrOneLineSayingWhyNot) {
  TempDir dir;
  const std::string path = dir / "SIGNIFOJ.TXT";
  // Its parent folder doesn't exist, and the system gives the same error as for a file that isn't
  // there.
  const std::string nowhere = dir / "nowhere/SIGNIFOJ.TXT";
  struct Case {
    const char* what;
    std::string path;
    // Puts the case's file, folder or FIFO in place. An ASSERT inside returns from the lambda
    // alone, and the case goes on. The FIFO has no writer, so a loader that simply opened it to
    // read would hang the test. The oversized file is one byte over 16 MiB and has no line end
    // either; the note about its size shows that this is checked before the text is parsed.
    std::function<void()> make;
    std::string noto;  // empty: loads
  } cases[] = {
      {"missing", path, [] {}, path + ": dosiero ne trovita (No such file or directory)"},
      {"in a missing folder", nowhere, [] {},
       nowhere + ": dosiero ne trovita (No such file or directory)"},
      {"a folder", path, [&] { std::filesystem::create_directory(path); },
       path + ": aliro rifuzita (Is a directory)"},
      {"a FIFO", path, [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       path + ": aliro rifuzita (not a regular file)"},
      {"empty", path, [&] { WriteFile(path, ""); },
       path + ": the file does not end with a line end (cut short?)"},
      {"damaged", path,
       [&] { WriteFile(path, SignifojText({"aer·as\tto air\x01\taérer\tairear"})); },
       path + ": line 3: a control character in a meaning"},
      {"too large", path, [&] { WriteFile(path, std::string(16 * 1024 * 1024 + 1, 'x')); },
       path + ": eraro en legado (file is too large)"},
      {"whole", path, [&] { WriteFile(path, SignifojText(kLinioj)); }, ""},
  };
  for (const Case& c : cases) {
    // The cases share one path, and what the last one made may be a folder or a FIFO: left there,
    // it would make the next mkfifo or write fail. It is no error when nothing is there.
    std::filesystem::remove_all(path);
    c.make();
    std::string noto;
    const std::optional<Signifoj> signifoj = LoadSignifoj(noto, c.path);
    // Either a value or a note, not both and not neither.
    EXPECT_EQ(signifoj.has_value(), c.noto.empty()) << c.what;
    EXPECT_EQ(noto, c.noto) << c.what;
    if (signifoj) {
      // The glosses came through the disk intact, not just the count of lines.
      EXPECT_EQ(signifoj->Klarigu("KATO", "fr")->gloso, "chat");
    }
  }
}

TEST(LoadSignifoj, TheWorkingFolderByDefault) {
  TempDir dir;
  WriteFile(dir / "SIGNIFOJ.TXT", SignifojText(kLinioj));
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder belongs to the whole process, so the old one is kept above to go back to.
  std::filesystem::current_path(dir.path());
  std::string noto;
  const std::optional<Signifoj> signifoj = LoadSignifoj(noto);
  // Before the ASSERT, which leaves the test at once when it fails: later tests in this process
  // would otherwise run in the temporary folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(signifoj) << noto;
  EXPECT_EQ(signifoj->Klarigu("AERAS", "es")->gloso, "airear (presente)");
}

}  // namespace
}  // namespace literfal
