// SPDX-License-Identifier: GPL-2.0-or-later
// The console program in-process: the menu, the information and results screens, a game
// and the name prompt, on the fake terminal and clock of fake_terminal.h, with the results
// file in a folder of the test's own. What only a real terminal shows (its screens, signals,
// Ctrl-Z, sizes) is tested on the real program in lflinux_e2e.py.
#include "programo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fake_terminal.h"
#include "informoj.h"
#include "test_support.h"
#include "vortdosiero.h"

namespace literfal {
namespace {

using testing::FakeTerminal;
using testing::ReadFile;
using testing::ResultEntry;
using testing::ScriptedLetters;
using testing::TempDir;
using testing::WriteFile;

const std::vector<std::string> kMenu = {
    "+-----------------------------+", "| 1. Nova ludo                |",
    "| 2. Informoj                 |", "| 3. Rezultoj                 |",
    "| 4. Fino                     |", "+-----------------------------+",
};

// The information screen as core/informoj.h has it, row by row.
const std::vector<std::string> kInformEkrano(std::begin(kKonzolaInformEkrano),
                                             std::end(kKonzolaInformEkrano));

const std::vector<std::string> kDefaultResults = {
    "  5000 Profesoro Arbaro", "  4000 Kapitano Stelaro", "  3000 Ana Florbeda",
    "  2000 Lino Parvo",       "  1000 Maro Kvietan",
};

const std::string kBlank(80, ' ');

// The lines padded to 80 bytes, then blank rows up to `rows` lines in all.
std::vector<std::string> Padded(std::vector<std::string> lines, std::size_t rows = 0) {
  for (auto& line : lines) line.resize(80, ' ');
  if (lines.size() < rows) lines.resize(rows, kBlank);
  return lines;
}

class Program : public ::testing::Test {
 protected:
  // Runs lflinux from start-up to the end of its menu; the steps given before say what
  // the player does on the way. Returns the words found.
  std::vector<std::string> Run() {
    WriteFile(dir_ / "VORTOJ.BIN", testing::WordList(words_));
    const Vortaro vortaro = INITVORT(dir_ / "VORTOJ.BIN");
    Lflinux program(t_, t_.clock, vortaro, letters_, Rez());
    program.ONCREATE();
    program.MAINMENU();
    EXPECT_TRUE(t_.Done()) << "the program ended before the test's last step";
    return program.TrovitajVortoj();
  }

  std::string Rez() const { return dir_ / "LITERFAL.REZ"; }

  bool MenuShown() const { return t_.Rows(1, 6) == Padded(kMenu); }
  bool TopLine(std::string_view text) const { return t_.screen_[1].starts_with(text); }

  // (row, column, character) of every letter inside the well, rows and columns from 1.
  struct Letter {
    int row, column;
    char ch;
  };
  std::vector<Letter> WellLetters() const {
    std::vector<Letter> found;
    for (int r = 2; r <= 18; r += 2) {
      for (int c = 8; c <= 32; c += 3) {
        const char ch = t_.screen_[r][c - 1];
        if (ch != ' ') found.push_back({r, c, ch});
      }
    }
    return found;
  }

  // Escape until the menu is back (keys count only while a letter is on the board).
  void EscapeToTheMenu(std::function<void()> then) {
    t_.Expect(
        "the menu after Escape", [this] { return MenuShown(); }, std::move(then),
        [this] { t_.Type("\x1b"); });
  }

  TempDir dir_;
  FakeTerminal t_;
  ScriptedLetters letters_{'A'};
  std::vector<std::string> words_;
};

// ---- The menu and its screens ---------------------------------------------------------------

TEST_F(Program, MenuToTheCharacter) {
  t_.Expect(
      "the menu", [this] { return MenuShown(); },
      [this] {
        EXPECT_EQ(t_.Rows(1, 25), Padded(kMenu, 25));
        EXPECT_EQ(t_.row_, 7);
        EXPECT_EQ(t_.column_, 1);
        EXPECT_TRUE(t_.cursorVisible_);
        t_.Type("4");
      });
  Run();
}

TEST_F(Program, OtherKeysLeaveTheMenuAndFourEnds) {
  for (const char* key : {"x", "5", "0", " ", "\x1b", "\x1b[A", "\r", "4"}) t_.Type(key);
  Run();
  EXPECT_EQ(t_.Rows(1, 25), Padded(kMenu, 25));
  EXPECT_FALSE(std::filesystem::exists(Rez()));
}

TEST_F(Program, ScreensToTheCharacterAndTheKeyThatLeavesThem) {
  t_.Type("2");
  t_.Expect(
      "the information screen", [this] { return TopLine("                        LITERFAL"); },
      [this] {
        const auto rows = t_.Rows(1, 25);
        EXPECT_EQ(rows, Padded(kInformEkrano, 25));
        for (int r = 2; r < 5; ++r) {  // our credits: plain ASCII, inside the screen
          EXPECT_NE(rows[r], kBlank);
          for (char ch : rows[r]) EXPECT_TRUE(ch >= 32 && ch < 127) << rows[r];
        }
        t_.Type("3");  // leaves the information screen and is the menu's choice
      });
  t_.Expect(
      "the results screen", [this] { return TopLine(kDefaultResults[0]); },
      [this] {
        EXPECT_EQ(t_.Rows(1, 25), Padded(kDefaultResults, 25));
        t_.Type("2");
      });
  t_.Expect(
      "the information screen again",
      [this] { return TopLine("                        LITERFAL"); },
      [this] { t_.Type("z"); });  // not a menu choice: only the menu comes back
  t_.Expect(
      "the menu after z", [this] { return MenuShown(); },
      [this] {
        EXPECT_EQ(t_.Rows(1, 25), Padded(kMenu, 25));
        t_.Type("3");
      });
  t_.Expect(
      "the results screen", [this] { return TopLine(kDefaultResults[0]); },
      [this] {
        t_.Type("\x1b[B");  // a cursor key is no key at all: the screen stays
      });
  t_.Expect(
      "the results screen after the cursor key", [] { return true; },
      [this] {
        EXPECT_EQ(t_.Rows(1, 25), Padded(kDefaultResults, 25));
        t_.Type("z");
      });
  t_.Expect(
      "the menu after z", [this] { return MenuShown(); }, [this] { t_.Type("3"); });
  t_.Expect(
      "the results screen", [this] { return TopLine(kDefaultResults[0]); },
      [this] { t_.Type("1"); });  // starts a game at once
  t_.Expect(
      "the play screen", [this] { return t_.screen_[21].starts_with(std::string(45, '#')); },
      nullptr);
  EscapeToTheMenu([this] { t_.Type("3"); });
  t_.Expect(
      "the results screen", [this] { return TopLine(kDefaultResults[0]); },
      [this] { t_.Type("4"); });
  Run();
}

// In a terminal of each character set, a name as that set can show it (nomo_test.cpp has
// every case).
class ProgramInCharset : public Program, public ::testing::WithParamInterface<TerminalCharset> {};

TEST_P(ProgramInCharset, UnsafeNamesAreShownWithQuestionMarks) {
  const std::string table = ResultEntry("\x1b[2JEvil\x07", 900) + ResultEntry("Ĉiu Ŝanĝo", 800) +
                            ResultEntry("\xc2\x9bX\xffY\x7f", 700) + ResultEntry("", 600) +
                            ResultEntry(std::string(50, 'Z'), 1000000);
  WriteFile(Rez(), table);
  t_.charset = GetParam();
  const std::string chiu = GetParam() == TerminalCharset::Utf8    ? "Ĉiu Ŝanĝo"
                           : GetParam() == TerminalCharset::Ascii ? "??iu ??an??o"
                                                                  : "\xc4?iu \xc5?an\xc4?o";
  const std::string other = GetParam() == TerminalCharset::Utf8    ? "?X?Y?"
                            : GetParam() == TerminalCharset::Ascii ? "??X?Y?"
                                                                   : "\xc2?X\xffY?";
  t_.Type("3");
  t_.Expect(
      "the results screen", [this] { return TopLine("   900"); },
      [&] {
        EXPECT_EQ(t_.Rows(1, 5), Padded({"   900 ?[2JEvil?", "   800 " + chiu, "   700 " + other,
                                         "   600 ", "1000000 " + std::string(50, 'Z')}));
        t_.Type("4");
      });
  Run();
  EXPECT_EQ(ReadFile(Rez()), table);  // shown, never changed
}

INSTANTIATE_TEST_SUITE_P(Charsets, ProgramInCharset,
                         ::testing::Values(TerminalCharset::Utf8, TerminalCharset::Ascii,
                                           TerminalCharset::EightBit));

// ---- A game ---------------------------------------------------------------------------------

TEST_F(Program, FirstLetterMovesArrowsDoNothingEscapeKeepsTheFile) {
  std::string table;
  for (int i = 5; i >= 1; --i) {
    table += ResultEntry("N" + std::to_string(i), 100 * i, static_cast<std::uint8_t>(i));
  }
  WriteFile(Rez(), table);
  struct stat before {};
  ASSERT_EQ(stat(Rez().c_str(), &before), 0);

  const auto columnIs = [this](int c) {
    return [this, c] { return WellLetters().size() == 1 && WellLetters()[0].column == c; };
  };
  const auto rowIn23 = [this] {
    for (const Letter& l : WellLetters()) {
      if (l.column == 23) return l.row;
    }
    return 0;
  };

  t_.Type("1");
  t_.Expect(
      "the first letter", [this] { return !WellLetters().empty(); },
      [this] {
        // The first cell drawn after the whole screen: rows 1 and 2 rewritten whole, the letter
        // on row 2 at column 20 (board row 0, column 4), the cursor back at 1,1.
        const auto& log = t_.log_;
        const auto whole = std::find(log.rbegin(), log.rend(), "goto 1,21");
        ASSERT_NE(whole, log.rend());
        const auto from = whole.base();
        const auto cell = std::find(from, log.end(), "goto 1,1");
        ASSERT_GE(log.end() - cell, 6);
        EXPECT_EQ(cell[2], "flush");
        EXPECT_EQ(cell[4], "flush");
        EXPECT_EQ(cell[5], "goto 1,1");
        ASSERT_TRUE(cell[1].starts_with("writeln ") && cell[3].starts_with("writeln "));
        const std::string row1 = cell[1].substr(8), row2 = cell[3].substr(8);
        ASSERT_EQ(row1.size(), 79u);
        ASSERT_EQ(row2.size(), 79u);
        const std::string empty =
            "######" + std::string(27, ' ') + std::string(12, '#') + std::string(34, ' ');
        EXPECT_EQ(row2.substr(0, 19) + " " + row2.substr(20), empty);
        EXPECT_NE(std::string_view("ABCDEFGHIJKLMNOPRSTUVZ").find(row2[19]), std::string::npos);
        EXPECT_NE(std::string_view(" ^~").find(row1[19]), std::string::npos);
        EXPECT_EQ(t_.At(51, 3, 12), "Rezulto    0");
        t_.Type("o");
      });
  t_.Expect("the letter one column left", columnIs(17), [this] {
    t_.Type("P");
    t_.Type("p");
  });
  t_.Expect("the letter two columns right", columnIs(23), nullptr);
  for (const char* arrow : {"\x1b[D", "\x1bOD", "\x1b[C", "\x1b[15~", "\x1b[1;5D"}) {
    auto row = std::make_shared<int>(0);
    t_.Expect(
        "a row in column 23", [] { return true; },
        [this, row, rowIn23, arrow] {
          *row = rowIn23();
          t_.Type(arrow);
        });
    // A tick later the letter has fallen on in its column: the game goes on.
    t_.Expect(
        std::string("the letter falling on in column 23 after ") + arrow,
        [row, rowIn23] { return rowIn23() > *row; }, [this] { EXPECT_FALSE(MenuShown()); });
  }
  EscapeToTheMenu([this] { t_.Type("4"); });
  Run();
  EXPECT_EQ(ReadFile(Rez()), table);
  struct stat after {};
  ASSERT_EQ(stat(Rez().c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(Program, GameOverAsksTheNameAndWritesTheFile) {
  // A short file: places 3 to 5 read as empty names with score 0, so the game's score 0
  // (no words in this folder) qualifies and enters at place 2.
  WriteFile(Rez(), ResultEntry("Ana", 50) + ResultEntry("Bo", -3));
  const std::string name = "Ludanto Ĉiu";
  t_.Type("1");
  t_.Expect(
      "the name prompt", [this] { return TopLine("Via nomo?"); },
      [this, name] {
        EXPECT_EQ(t_.screen_[1], Padded({"Via nomo?"})[0]);
        EXPECT_EQ(t_.Rows(3, 25), std::vector<std::string>(23, kBlank));  // the board is gone
        EXPECT_TRUE(t_.cursorVisible_);
        t_.TypeLine(name);
      },
      [this] { t_.Type(" "); });
  t_.Expect(
      "the menu after the name", [this] { return MenuShown(); },
      [this, name] {
        const std::string expected = ResultEntry("Ana", 50) + ResultEntry(name, 0) +
                                     ResultEntry("Bo", -3) + std::string(112, '\0');
        EXPECT_EQ(ReadFile(Rez()), expected);
        t_.Type("3");
      });
  t_.Expect(
      "the results screen", [this] { return TopLine("    50"); },
      [this] {
        EXPECT_EQ(t_.Rows(1, 5),
                  Padded({"    50 Ana", "     0 Ludanto Ĉiu", "    -3 Bo", "     0 ", "     0 "}));
        t_.Type("4");
      });
  Run();
  EXPECT_EQ(t_.prompts_, 1);
}

TEST_F(Program, RemovedWordInTheSidePanelAndTheScore) {
  // Every three-letter sequence of the letters but two (Ĥ and Ĵ): three letters that come
  // to rest on each other almost always form a word.
  std::string letters;
  for (int code = 0; code < 256; ++code) {
    if (testing::IsGameLetter(code) && code != 94 && code != 96) letters += char(code);
  }
  for (char a : letters) {
    for (char b : letters) {
      for (char c : letters) words_.push_back({a, b, c});
    }
  }
  letters_.queue = {'K', 'A', 'T', 'O', ']', 'E'};
  t_.Type("1");
  t_.Expect(
      "a removed word on row 16", [this] { return t_.At(51, 16, 30) != std::string(30, ' '); },
      [this] {
        std::string panel = t_.At(51, 16, 30);
        panel.erase(panel.find_last_not_of(' ') + 1);
        // " *(\d+) (\S{3})": the points right-aligned in 7, a space, the word.
        const std::size_t space = panel.rfind(' ');
        ASSERT_NE(space, std::string::npos) << panel;
        const std::size_t digits = panel.find_first_not_of(' ');
        ASSERT_LT(digits, space) << panel;
        const std::string points = panel.substr(digits, space - digits);
        EXPECT_EQ(points.find_first_not_of("0123456789"), std::string::npos) << panel;
        EXPECT_EQ(panel.size() - space - 1, 3u) << panel;
        EXPECT_EQ(space, 7u);  // points 7 wide
        EXPECT_TRUE(points == "8" || points == "12" || points == "18" || points == "27");
        std::string label = t_.At(51, 3, 30);
        label.erase(label.find_last_not_of(' ') + 1);
        EXPECT_TRUE(label.starts_with("Rezulto")) << label;
        // The score is the word's points, unless a later word has already been added.
        if (t_.At(51, 14, 30) == std::string(30, ' ')) {
          EXPECT_EQ(label, "Rezulto" + std::string(5 - points.size(), ' ') + points);
        }
      },
      [this] { t_.Type(" "); });
  EscapeToTheMenu([this] { t_.Type("4"); });
  Run();
  EXPECT_EQ(ReadFile(dir_ / "VORTOJ.BIN").size(), 141616u);
}

TEST_F(Program, WordsFoundAreKeptOnceEachInTheOrderFirstFound) {
  // Dropped in one column, K A T read TAK top to bottom, twice, then A L O read OLA; the
  // A's after them fill the column until the game ends. A second game finds OLA again.
  words_ = {"OLA", "TAK"};
  letters_.queue = {'K', 'A', 'T', 'K', 'A', 'T', 'A', 'L', 'O'};
  t_.Type("1");
  const auto drop = [this] { t_.Type(" "); };
  t_.Expect(
      "the menu after the first game", [this] { return MenuShown(); },
      [this] {
        letters_.queue = {'A', 'L', 'O'};
        t_.Type("1");
      },
      drop);
  t_.Expect(
      "OLA in the second game's panel", [this] { return t_.At(51, 16, 11) == "      8 OLA"; },
      nullptr, drop);
  t_.Expect(
      "the menu after the second game", [this] { return MenuShown(); }, [this] { t_.Type("4"); },
      drop);
  EXPECT_EQ(Run(), (std::vector<std::string>{"TAK", "OLA"}));
}

// ---- A terminal too small -------------------------------------------------------------------

constexpr std::string_view kNotice = "La terminalo estas tro malgranda: necesas 80x24.";

TEST_F(Program, GameShrunkShowsTheNoticeHoldsTheClockAndCarriesOn) {
  auto board = std::make_shared<std::vector<std::string>>();
  auto at = std::make_shared<std::int64_t>(0);
  auto logged = std::make_shared<std::size_t>(0);
  const auto letterOnRow = [this](int row) {
    return [this, row] { return WellLetters().size() == 1 && WellLetters()[0].row == row; };
  };
  t_.Type("1");
  t_.Expect("the letter on row 4", letterOnRow(4), [this, board] {
    *board = t_.Rows(1, 21);
    t_.Resize(60, 20);
  });
  t_.Expect(
      "the notice", [this] { return TopLine(kNotice); },
      [this, at, logged] {
        EXPECT_EQ(t_.Rows(1, 25), Padded({std::string(kNotice)}, 25));
        *at = t_.clock.micro;
        *logged = t_.log_.size();
      });
  t_.Expect(
      "three seconds with the notice", [this, at] { return t_.clock.micro - *at >= 3000000; },
      [this, logged] {
        // Nothing was drawn: no tick, and the keys did nothing.
        EXPECT_EQ(t_.log_.size(), *logged);
        t_.Resize(80, 25);
      },
      [this] {
        t_.Type("o");
        t_.Type(" ");
        t_.Type("q");
      });
  t_.Expect(
      "the play screen again", [this] { return t_.screen_[21].starts_with(std::string(45, '#')); },
      [this, board, at] {
        EXPECT_EQ(t_.Rows(1, 21), *board);  // the same board, the letter where it was
        *at = t_.clock.micro;
      });
  // The clock carries on where it was held: the next tick a whole interval after the one
  // that brought the letter to row 4, not at once.
  t_.Expect("the letter on row 6", letterOnRow(6), [this, at] {
    EXPECT_GE(t_.clock.micro - *at, 500000);
    EXPECT_LE(t_.clock.micro - *at, 520000);
  });
  EscapeToTheMenu([this] { t_.Type("4"); });
  Run();
}

TEST_F(Program, EscapeLeavesAGameHeldByTheNotice) {
  t_.Type("1");
  t_.Expect(
      "the first letter", [this] { return !WellLetters().empty(); }, [this] { t_.Resize(79, 25); });
  t_.Expect(
      "the notice", [this] { return TopLine(kNotice); }, [this] { t_.Type("\x1b"); });
  // Back in the menu, which shows the notice too until the terminal is large enough.
  t_.Expect(
      "the notice of the menu", [] { return true; },
      [this] {
        EXPECT_TRUE(TopLine(kNotice));
        t_.Resize(80, 24);
      });
  t_.Expect(
      "the menu", [this] { return MenuShown(); }, [this] { t_.Type("4"); });
  Run();
}

TEST_F(Program, ScreensShrunkShowTheNoticeAndComeBack) {
  t_.Type("2");
  t_.Expect(
      "the information screen", [this] { return TopLine("                        LITERFAL"); },
      [this] { t_.Resize(60, 20); });
  t_.Expect(
      "the notice", [this] { return TopLine(kNotice); },
      [this] {
        EXPECT_EQ(t_.Rows(1, 25), Padded({std::string(kNotice)}, 25));
        t_.Type("1");  // no choice while the notice shows
      });
  t_.Expect(
      "the notice after 1", [] { return true; },
      [this] {
        EXPECT_EQ(t_.Rows(1, 25), Padded({std::string(kNotice)}, 25));
        t_.Resize(80, 24);
      });
  t_.Expect(
      "the information screen again",
      [this] { return TopLine("                        LITERFAL"); }, [this] { t_.Type("3"); });
  t_.Expect(
      "the results screen", [this] { return TopLine(kDefaultResults[0]); },
      [this] { t_.Resize(80, 23); });
  t_.Expect(
      "the notice on the results screen", [this] { return TopLine(kNotice); },
      [this] { t_.Type("\x1b"); });  // leaves for the menu, which shows the notice
  t_.Expect(
      "the menu's notice", [] { return true; }, [this] { t_.Resize(80, 25); });
  t_.Expect(
      "the menu", [this] { return MenuShown(); }, [this] { t_.Type("4"); });
  Run();
}

}  // namespace
}  // namespace literfal
