// SPDX-License-Identifier: GPL-2.0-or-later
// The play screen EKRAN (console/ekran): its buffer and drawing routines, through the fake
// terminal's small screen that follows the cursor.
#include "ekran.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_terminal.h"
#include "reguloj.h"

namespace literfal {
namespace {

using testing::FakeTerminal;

// Checks the play screen on two sides: the text rows that Ekran keeps, read with Row and Lasta,
// and what the fake terminal shows or logs after a draw. GoogleTest builds a new fixture for each
// test, so no letters, words or score carry over. Fono runs in the constructor, before any
// drawing. A change to stato_ reaches the terminal only through a later Redraw or BMD.
class PlayScreen : public ::testing::Test {
 protected:
  PlayScreen() { ekran_.Fono(); }
  void Redraw() { ekran_.REDRAW(stato_, term_); }
  Ekran ekran_;
  Stato stato_;
  FakeTerminal term_;
};

TEST_F(PlayScreen, EmptyScreenIsTheWellInItsFrame) {
  Redraw();
  // The well is 27 columns wide, three for each of the nine cells across, between walls of 6 and
  // 12, which makes 45.
  const std::string wall = std::string(6, '#') + std::string(27, ' ') + std::string(12, '#');
  for (int r = 1; r <= 18; ++r) {
    EXPECT_EQ(term_.At(1, r, 45), wall) << "row " << r;
    // Row 3 also carries the score, so it is compared on its own below.
    if (r != 3) {
      EXPECT_EQ(ekran_.Row(r), wall + std::string(34, ' ')) << "row " << r;
    }
  }
  for (int r = 19; r <= 21; ++r) {
    EXPECT_EQ(ekran_.Row(r), std::string(45, '#') + std::string(34, ' ')) << "row " << r;
  }
  EXPECT_EQ(ekran_.Row(3), wall + std::string(5, ' ') + "Rezulto    0");
  EXPECT_EQ(term_.At(51, 3, 12), "Rezulto    0");
}

TEST_F(PlayScreen, RedrawWritesTheTwentyOneRowsAndNothingElse) {
  // The terminal's constructor has already logged a "clear", which would shift the indexes below.
  term_.log_.clear();
  Redraw();
  ASSERT_EQ(term_.log_.size(), 21u * 3);
  for (int r = 1; r <= 21; ++r) {
    EXPECT_EQ(term_.log_[(r - 1) * 3], "goto 1," + std::to_string(r));
    EXPECT_EQ(term_.log_[(r - 1) * 3 + 1], "write " + ekran_.Row(r));
    EXPECT_EQ(term_.log_[(r - 1) * 3 + 2], "flush");
  }
}

// Cell takes the row first: cell (r, c) has its letter at column 8 + 3c, row 2 + 2r, and its mark
// one row higher. So (4, 3) lands on column 17, row 10.
TEST_F(PlayScreen, CellsStandOnTheirColumnsWithMarksAbove) {
  stato_.Cell(0, 0) = 91;  // S with a circumflex, on the top row
  stato_.Cell(8, 8) = 95;  // U with a breve
  stato_.Cell(4, 3) = 'K';
  Redraw();
  EXPECT_EQ(term_.At(8, 1, 1), "^");
  EXPECT_EQ(term_.At(8, 2, 1), "S");
  EXPECT_EQ(term_.At(32, 17, 1), "~");
  EXPECT_EQ(term_.At(32, 18, 1), "U");
  EXPECT_EQ(term_.At(17, 10, 1), "K");
  EXPECT_EQ(term_.At(17, 9, 1), " ");
  EXPECT_EQ(term_.At(7, 2, 1), " ");
  EXPECT_EQ(term_.At(9, 2, 1), " ");
}

TEST_F(PlayScreen, BmdRewritesTheCellsTwoRowsAndRestsTheCursor) {
  Redraw();
  stato_.Cell(3, 4) = 93;
  term_.log_.clear();
  ekran_.BMD(stato_, 3, 4, term_);
  const std::vector<std::string> expected = {"goto 1,7", "writeln " + ekran_.Row(7),
                                             "flush",    "writeln " + ekran_.Row(8),
                                             "flush",    "goto 1,1",
                                             "flush"};
  // The expected rows come from Ekran itself, so this proves order and calls; the At checks prove
  // the content.
  EXPECT_EQ(term_.log_, expected);
  EXPECT_EQ(term_.At(20, 7, 1), "^");
  EXPECT_EQ(term_.At(20, 8, 1), "C");
  EXPECT_EQ(term_.column_, 1);
  EXPECT_EQ(term_.row_, 1);
  // Plain letter, then empty: the mark goes with the accent.
  stato_.Cell(3, 4) = 'A';
  ekran_.BMD(stato_, 3, 4, term_);
  EXPECT_EQ(term_.At(20, 7, 2), "  ");
  EXPECT_EQ(term_.At(20, 8, 1), "A");
  stato_.Cell(3, 4) = ' ';
  ekran_.BMD(stato_, 3, 4, term_);
  EXPECT_EQ(term_.At(20, 8, 1), " ");
}

TEST_F(PlayScreen, LastWordsMoveUpAndTheNewestStandsOnRowSixteen) {
  ekran_.AldonuVorton("XYZ", 8);
  Redraw();
  // Entry k stands on row 8 + 2k, so the newest, 4, is on row 16, with its marks on row 15. The
  // score is right-aligned in seven columns.
  EXPECT_EQ(ekran_.Lasta(4), "      8 XYZ");
  EXPECT_EQ(term_.At(51, 16, 19), "      8 XYZ        ");
  EXPECT_EQ(term_.At(51, 14, 11), std::string(11, ' '));
  ekran_.AldonuVorton(std::string("]AR") + char(95), 2187);
  Redraw();
  EXPECT_EQ(term_.At(51, 14, 11), "      8 XYZ");
  EXPECT_EQ(term_.At(51, 16, 12), "   2187 CARU");
  EXPECT_EQ(term_.At(51, 15, 12), "        ^  ~");
  for (int i = 0; i < 3; ++i) ekran_.AldonuVorton("AB", 27);
  Redraw();
  // Five words were added and four are kept: "XYZ" has dropped out and "]AR_" is now the oldest.
  EXPECT_EQ(ekran_.Lasta(1), "   2187 ]AR_");
  // The shorter entries on rows 12 and 16 blank what the longer ones left there.
  EXPECT_EQ(term_.At(51, 10, 12), "   2187 CARU");
  EXPECT_EQ(term_.At(51, 12, 12), "     27 AB  ");
  EXPECT_EQ(term_.At(51, 11, 12), std::string(12, ' '));
}

TEST_F(PlayScreen, ScoreLabelGrowsWithBigScores) {
  stato_.REZULTO = 99999;
  Redraw();
  // 45 of frame, 5 blanks, 7 of label and 5 of score make 62; a seven-digit score widens the row
  // to 64.
  EXPECT_EQ(ekran_.Row(3).size(), 62u);
  EXPECT_EQ(term_.At(51, 3, 12), "Rezulto99999");
  stato_.REZULTO = 1234567;
  Redraw();
  EXPECT_EQ(ekran_.Row(3).size(), 64u);
  EXPECT_EQ(term_.At(51, 3, 14), "Rezulto1234567");
}

TEST_F(PlayScreen, EmptyingLastaClearsTheList) {
  ekran_.AldonuVorton("ABC", 8);
  ekran_.MalplenigiLASTA();
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(ekran_.Lasta(k), "");
}

}  // namespace
}  // namespace literfal
