// SPDX-License-Identifier: GPL-2.0-or-later
// The windowed program's 29 letter pictures in windowed/pictures: their exact .bmp
// format, where the white pixels of each letter are, that their versions for screens of
// twice the pixels (NAME@2x.bmp) show the same pictures, and that make_pictures makes the
// same files again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using literfal::testing::LittleEndianAt;
using literfal::testing::ReadBytes;

// The letters without a mark, 22 of them. They are kept apart from the accented six because the
// two groups fill the cell differently: these use rows 8 to 43 without a break, the others have a
// mark, a gap and a letter.
const std::vector<std::string> kPlain = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",
                                         "L", "M", "N", "O", "P", "R", "S", "T", "U", "V", "Z"};
const std::vector<std::string> kAccented = {"SX", "GX", "CX", "HX", "UX", "JX"};

// 22 plain letters, 6 accented ones and the empty cell "PU", which has its own format of 16
// colours: 29 names.
std::vector<std::string> AllNames() {
  std::vector<std::string> names = kPlain;
  names.insert(names.end(), kAccented.begin(), kAccented.end());
  names.push_back("PU");
  return names;
}

// `name` may carry "@2x" for the larger version. A missing file comes back empty rather than as an
// error, so tests check the size before they index the bytes.
std::vector<std::uint8_t> Picture(const std::string& name) {
  return ReadBytes(std::string(PICTURES_DIR) + "/" + name + ".bmp");
}

// A letter picture as rows of pixels, row 0 at the top; true is white.
using Pixels = std::vector<std::vector<bool>>;

// For the two-colour pictures only: a set bit is white because entry 1 of their colour table is
// white. A file that is too short throws from LittleEndianAt or at().
Pixels LetterPixels(const std::vector<std::uint8_t>& bmp) {
  Pixels rows(45, std::vector<bool>(32, false));
  const std::uint32_t offset = LittleEndianAt(bmp, 10, 4);
  for (int stored = 0; stored < 45; ++stored)
    for (int x = 0; x < 32; ++x) {
      // 32 pixels at one bit each are 4 bytes a row, which needs no padding in a .bmp. The
      // leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20.
      const std::uint8_t byte = bmp.at(offset + static_cast<size_t>(stored) * 4 + x / 8);
      // The file stores the bottom row first, so stored row 0 becomes row 44.
      rows[44 - stored][x] = (byte & (0x80 >> (x % 8))) != 0;
    }
  return rows;
}

bool RowEmpty(const Pixels& p, int y) {
  return std::none_of(p[y].begin(), p[y].end(), [](bool b) { return b; });
}

// The widths of the white runs along a row (or, with a column, down that column).
std::vector<int> Runs(const Pixels& p, int row, int column = -1) {
  std::vector<int> runs;
  int run = 0;
  // A column of -1 means along the row; with a column given, `row` is not used and the run goes
  // down all 45 rows.
  const int n = column < 0 ? 32 : 45;
  // Goes one step past the end, where `white` is false, so that a run touching the edge is closed
  // and counted too.
  for (int i = 0; i <= n; ++i) {
    const bool white = i < n && (column < 0 ? p[row][i] : p[i][column]);
    if (white) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  return runs;
}

// The first and last white column. The starting values are crossed over, so the first white pixel
// sets both, and an area without white keeps left 32 and right -1.
struct Columns {
  int left = 32, right = -1;
};

// Both rows are included; a `from_row` beyond `to_row` gives the empty result.
Columns WhiteColumns(const Pixels& p, int from_row, int to_row) {
  Columns c;
  for (int y = from_row; y <= to_row; ++y)
    for (int x = 0; x < 32; ++x)
      if (p[y][x]) {
        c.left = std::min(c.left, x);
        c.right = std::max(c.right, x);
      }
  return c;
}

class EveryPicture : public testing::TestWithParam<std::string> {};

TEST_P(EveryPicture, HasTheHeadersAndSizesOfItsFormat) {
  const std::vector<std::uint8_t> bmp = Picture(GetParam());
  const bool empty_cell = GetParam() == "PU";
  // The sizes follow from the 32 x 45 cell. At 4 bits a row is 16 bytes, so 720 for the pixels,
  // and 40 + 16 * 4 + 720 = 824 after the file header; at 1 bit a row is 4 bytes, so 180, and 40 +
  // 2 * 4 + 180 = 228.
  const std::uint32_t bits = empty_cell ? 4 : 1;
  const std::uint32_t colours = empty_cell ? 16 : 2;
  const std::uint32_t pixel_bytes = empty_cell ? 720 : 180;
  const std::uint32_t after_file_header = empty_cell ? 824 : 228;
  // Fatal, because the plain indexing below has no bounds check.
  ASSERT_EQ(bmp.size(), 14 + after_file_header);

  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(LittleEndianAt(bmp, 2, 4), bmp.size());              // bfSize
  EXPECT_EQ(LittleEndianAt(bmp, 6, 4), 0u);                      // reserved
  EXPECT_EQ(LittleEndianAt(bmp, 10, 4), 14 + 40 + colours * 4);  // bfOffBits
  EXPECT_EQ(LittleEndianAt(bmp, 14, 4), 40u);                    // biSize
  EXPECT_EQ(LittleEndianAt(bmp, 18, 4), 32u);                    // biWidth
  EXPECT_EQ(LittleEndianAt(bmp, 22, 4), 45u);                    // biHeight, bottom-up
  EXPECT_EQ(LittleEndianAt(bmp, 26, 2), 1u);                     // biPlanes
  EXPECT_EQ(LittleEndianAt(bmp, 28, 2), bits);                   // biBitCount
  EXPECT_EQ(LittleEndianAt(bmp, 30, 4), 0u);                     // BI_RGB
  EXPECT_EQ(LittleEndianAt(bmp, 34, 4), pixel_bytes);            // biSizeImage
  // Pixels per metre: 96 / 0.0254 is about 3780.
  EXPECT_EQ(LittleEndianAt(bmp, 38, 4), 3780u);                  // 96 dpi
  EXPECT_EQ(LittleEndianAt(bmp, 42, 4), 3780u);
  EXPECT_EQ(LittleEndianAt(bmp, 46, 4), colours);  // biClrUsed
  EXPECT_EQ(LittleEndianAt(bmp, 50, 4), 0u);       // biClrImportant
  // With the offset and size both checked, this says that the pixels run to the very end of the
  // file.
  EXPECT_EQ(bmp.size() - LittleEndianAt(bmp, 10, 4), pixel_bytes);
}

TEST_P(EveryPicture, HasTheStandardColourTable) {
  const std::vector<std::uint8_t> bmp = Picture(GetParam());
  ASSERT_GE(bmp.size(), 54u);
  // Red, green, blue; the file stores blue, green, red, zero.
  const std::vector<std::vector<int>> expected =
      GetParam() == "PU"
          ? std::vector<std::vector<int>>{{0, 0, 0},      {128, 0, 0},     {0, 128, 0},
                                          {128, 128, 0},  {0, 0, 128},     {128, 0, 128},
                                          {0, 128, 128},  {192, 192, 192}, {128, 128, 128},
                                          {255, 0, 0},    {0, 255, 0},     {255, 255, 0},
                                          {0, 0, 255},    {255, 0, 255},   {0, 255, 255},
                                          {255, 255, 255}}
          : std::vector<std::vector<int>>{{0, 0, 0}, {255, 255, 255}};
  ASSERT_GE(bmp.size(), 54 + expected.size() * 4);
  for (size_t i = 0; i < expected.size(); ++i) {
    // The table starts after 14 + 40 bytes of headers, four bytes a colour; the bytes are picked
    // in the order 2, 1, 0 to compare them as red, green, blue.
    const size_t at = 54 + i * 4;
    EXPECT_EQ((std::vector<int>{bmp[at + 2], bmp[at + 1], bmp[at], bmp[at + 3]}),
              (std::vector<int>{expected[i][0], expected[i][1], expected[i][2], 0}))
        << "colour " << i;
  }
}

// The names serve as test names as they are, which works because they hold only letters;
// googletest refuses other signs but the underscore.
INSTANTIATE_TEST_SUITE_P(Pictures, EveryPicture, testing::ValuesIn(AllNames()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(EmptyCellPicture, IsYellowEverywhere) {
  const std::vector<std::uint8_t> bmp = Picture("PU");
  ASSERT_EQ(bmp.size(), 838u);
  // The pixels start at 14 + 40 + 64 = 118. Each byte holds two pixels of colour 11 (hexadecimal
  // B), which is {255, 255, 0} in the colour table.
  for (size_t i = 118; i < bmp.size(); ++i) ASSERT_EQ(bmp[i], 0xBB) << "byte " << i;
}

class PlainLetter : public testing::TestWithParam<std::string> {};

TEST_P(PlainLetter, FillsRowsEightToFortyThreeCentred) {
  const std::vector<std::uint8_t> bmp = Picture(GetParam());
  ASSERT_EQ(bmp.size(), 242u);
  const Pixels p = LetterPixels(bmp);
  for (int y = 0; y < 45; ++y) {
    // Each row from 8 to 43 needs some white, so a plain letter may have no gap across its whole
    // width.
    if (y < 8 || y > 43)
      EXPECT_TRUE(RowEmpty(p, y)) << "row " << y;
    else
      EXPECT_FALSE(RowEmpty(p, y)) << "row " << y;
  }
  const Columns c = WhiteColumns(p, 0, 44);
  const int left_margin = c.left, right_margin = 31 - c.right;
  // A letter of odd width cannot stand exactly in the middle of 32 columns: one 19 wide from
  // column 6 ends at 24 and leaves 6 and 7.
  EXPECT_LE(std::abs(left_margin - right_margin), 1);
  // Two letters side by side then have at least six black columns between them.
  EXPECT_GE(std::min(left_margin, right_margin), 3) << "neighbouring letters would touch";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PlainLetter, testing::ValuesIn(kPlain),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

class AccentedLetter : public testing::TestWithParam<std::string> {};

// Walks down the rows in turns, blank, mark, blank, letter, blank, and notes where each part
// begins and ends. Each loop stops at 45, so a picture without one of the parts fails the checks
// below rather than reading past the last row.
TEST_P(AccentedLetter, HasItsMarkAboveAGapOfTwoOrThreeRows) {
  const std::vector<std::uint8_t> bmp = Picture(GetParam());
  ASSERT_EQ(bmp.size(), 242u);
  const Pixels p = LetterPixels(bmp);
  EXPECT_TRUE(RowEmpty(p, 0));
  int y = 1;
  while (y < 45 && RowEmpty(p, y)) ++y;
  const int mark_top = y;
  while (y < 45 && !RowEmpty(p, y)) ++y;
  const int mark_bottom = y - 1;
  while (y < 45 && RowEmpty(p, y)) ++y;
  const int letter_top = y;
  while (y < 45 && !RowEmpty(p, y)) ++y;
  const int letter_bottom = y - 1;
  while (y < 45 && RowEmpty(p, y)) ++y;

  // The walk stops short of 45 when a third block of white follows the letter, such as a letter
  // that is itself broken by a blank row.
  EXPECT_EQ(y, 45) << "white pixels below the letter";
  EXPECT_GE(mark_top, 1);
  EXPECT_LE(mark_bottom, 10);
  EXPECT_GE(mark_bottom - mark_top + 1, 4) << "the mark is too small to read";
  // The blank rows strictly between the two: a mark ending at 8 and a letter starting at 11 leave
  // rows 9 and 10, a gap of 2.
  const int gap = letter_top - mark_bottom - 1;
  EXPECT_TRUE(gap == 2 || gap == 3) << "gap of " << gap << " rows";
  EXPECT_EQ(letter_bottom, 43);
  // The mark sits over the letter, not beside it.
  const Columns mark = WhiteColumns(p, mark_top, mark_bottom);
  const Columns letter = WhiteColumns(p, letter_top, letter_bottom);
  // Together these two say that the column ranges of mark and letter overlap; the mark need not be
  // centred.
  EXPECT_GE(mark.right, letter.left);
  EXPECT_LE(mark.left, letter.right);
}

INSTANTIATE_TEST_SUITE_P(Pictures, AccentedLetter, testing::ValuesIn(kAccented),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

// Strokes, measured where a letter crosses a line: along a row (column -1) or down a
// column given from the letter's left edge.
struct Crossing {
  std::string letter;
  // Read only when the column is -1; the entries that measure down a column set it to 0.
  int row;
  int column_from_left;
  // How many separate white runs the line has to cross, such as 3 for the bars of E.
  size_t strokes;
};

// googletest finds this by its name and argument type and uses it to show the parameter in place
// of its raw bytes.
void PrintTo(const Crossing& c, std::ostream* os) {
  *os << c.letter << " row " << c.row << " column " << c.column_from_left;
}

class StrokeWidth : public testing::TestWithParam<Crossing> {};

TEST_P(StrokeWidth, IsFourOrFivePixels) {
  const Crossing& c = GetParam();
  const Pixels p = LetterPixels(Picture(c.letter));
  // Counted from the first white column, so the measuring place moves with the letter: with the
  // left edge at 8, an offset of 9 measures down column 17.
  const int column = c.column_from_left < 0 ? -1 : WhiteColumns(p, 0, 44).left + c.column_from_left;
  const std::vector<int> runs = Runs(p, c.row, column);
  // The count is checked before the widths, since a line that missed the letter would give no runs
  // and the loop would pass without testing anything.
  ASSERT_EQ(runs.size(), c.strokes);
  for (int width : runs) {
    EXPECT_GE(width, 4);
    EXPECT_LE(width, 5);
  }
}

// The places are chosen where the line crosses a straight stroke at a right angle, since a slanted
// or curved one would measure wider than it is.
INSTANTIATE_TEST_SUITE_P(
    Pictures, StrokeWidth,
    testing::Values(Crossing{"I", 25, -1, 1}, Crossing{"H", 15, -1, 2}, Crossing{"H", 0, 10, 1},
                    Crossing{"E", 0, 9, 3}, Crossing{"T", 0, 3, 1}, Crossing{"L", 20, -1, 1},
                    Crossing{"U", 20, -1, 2}, Crossing{"HX", 30, -1, 2}, Crossing{"F", 0, 9, 2}),
    [](const testing::TestParamInfo<Crossing>& p) {
      // The row or column is part of the test name because a letter may appear more than once, as
      // in H_row15 and H_column10; googletest needs each name to be unique.
      const Crossing& c = p.param;
      return c.letter + (c.column_from_left < 0 ? "_row" + std::to_string(c.row)
                                                : "_column" + std::to_string(c.column_from_left));
    });

// A set keeps equal pictures once, so any two that match make it smaller than the list of names.
// Two files that could not be read would both be empty and also count as one.
TEST(LetterPictures, AreAllDifferent) {
  std::set<std::vector<std::uint8_t>> seen;
  for (const std::string& name : AllNames()) seen.insert(Picture(name));
  EXPECT_EQ(seen.size(), AllNames().size());
}

TEST(MakePictures, MakesTheCommittedFilesAgain) {
  const std::string tool = MAKE_PICTURES;
  if (tool.empty()) GTEST_SKIP() << "make_pictures was not built (no FreeType)";
  literfal::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(literfal::testing::RunProgram({tool, dir.path().string(), PICTURE_FONT}), 0);

  // The names are compared as whole sets before the contents, so a file too many fails as well as
  // one too few: 29 names in two sizes make 58 files.
  std::set<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    made.insert(entry.path().filename().string());
  std::set<std::string> expected;
  for (const std::string& name : AllNames()) {
    expected.insert(name + ".bmp");
    expected.insert(name + "@2x.bmp");
  }
  EXPECT_EQ(made, expected);
  for (const std::string& name : AllNames()) {
    EXPECT_EQ(ReadBytes(dir.path() / (name + ".bmp")), Picture(name)) << name;
    EXPECT_EQ(ReadBytes(dir.path() / (name + "@2x.bmp")), Picture(name + "@2x")) << name;
  }
}

// The pictures for twice the pixels: 64 x 90, the same format, and the same letters in the
// same places at twice the size, with strokes of twice the width.
class DoublePicture : public testing::TestWithParam<std::string> {};

TEST_P(DoublePicture, IsThePictureAtTwiceItsSize) {
  const std::string& name = GetParam();
  const std::vector<std::uint8_t> bmp = Picture(name + "@2x");
  const bool empty_cell = name == "PU";
  // The colour table in bytes, 16 or 2 entries of four. A row of 64 pixels takes 32 bytes at 4
  // bits and 8 bytes at 1 bit.
  const std::uint32_t table = empty_cell ? 64 : 8;
  const std::uint32_t pixel_bytes = empty_cell ? 32 * 90 : 8 * 90;
  ASSERT_EQ(bmp.size(), 14 + 40 + table + pixel_bytes);
  EXPECT_EQ(LittleEndianAt(bmp, 18, 4), 64u);  // biWidth
  EXPECT_EQ(LittleEndianAt(bmp, 22, 4), 90u);  // biHeight, bottom-up
  EXPECT_EQ(LittleEndianAt(bmp, 28, 2), empty_cell ? 4u : 1u);
  EXPECT_EQ(LittleEndianAt(bmp, 30, 4), 0u);  // uncompressed
  const std::vector<std::uint8_t> single = Picture(name);
  // The colour table is the one of the picture at its own size.
  EXPECT_TRUE(std::equal(single.begin() + 54, single.begin() + 54 + table, bmp.begin() + 54));
  // The empty cell has one colour throughout, so the comparison of shapes below has nothing to
  // measure, and its 4-bit pixels would not fit the one-bit reading.
  if (empty_cell) {
    for (size_t i = 54 + table; i < bmp.size(); ++i) ASSERT_EQ(bmp[i], 0xBB) << "byte " << i;
    return;
  }
  // Each pixel of the picture stands for a block of 2 x 2: nearly every block is mostly
  // of its pixel's colour, and the ink reaches the same rows.
  Pixels big(90, std::vector<bool>(64, false));
  const std::uint32_t offset = LittleEndianAt(bmp, 10, 4);
  for (int stored = 0; stored < 90; ++stored)
    for (int x = 0; x < 64; ++x) {
      // As in LetterPixels, but with 8 bytes a row, and with stored row 0 becoming row 89.
      const std::uint8_t byte = bmp.at(offset + static_cast<size_t>(stored) * 8 + x / 8);
      big[89 - stored][x] = (byte & (0x80 >> (x % 8))) != 0;
    }
  const Pixels small = LetterPixels(single);
  int differing = 0;
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 32; ++x) {
      const int white = big[2 * y][2 * x] + big[2 * y][2 * x + 1] + big[2 * y + 1][2 * x] +
                        big[2 * y + 1][2 * x + 1];
      // A block with two white and two black pixels passes for either colour, as happens along
      // slanted edges. A white pixel fails with 0 or 1 white in its block, a black one with 3 or
      // 4.
      if (small[y][x] ? white < 2 : white > 2) ++differing;
    }
  // The integer division gives 28 of the 1440 blocks, just under 2 percent.
  EXPECT_LE(differing, 32 * 45 / 50) << "blocks unlike their pixel";
  // The index of the topmost row with white in it, or the number of rows when there is none.
  auto first_row = [](const Pixels& p) {
    return static_cast<int>(std::find_if(p.begin(), p.end(),
                                         [](const std::vector<bool>& row) {
                                           return std::find(row.begin(), row.end(), true) !=
                                                  row.end();
                                         }) -
                            p.begin());
  };
  // Row y of the small picture covers rows 2y and 2y + 1 of the big one, so the ink may start in
  // either, or one row higher.
  EXPECT_LE(std::abs(first_row(big) - 2 * first_row(small)), 1);
  // The small letters end at row 43, which covers rows 86 and 87 here; so 87 has to hold ink and
  // 88 has to be blank.
  EXPECT_TRUE(std::none_of(big[88].begin(), big[88].end(), [](bool b) { return b; }));
  EXPECT_TRUE(std::any_of(big[87].begin(), big[87].end(), [](bool b) { return b; }));
  if (name == "I") {  // the stem: twice 4 or 5 pixels
    // Row 50 matches row 25 of the small picture, where StrokeWidth measures the same stem. All
    // white pixels of the row are added up, which equals the stroke's width because "I" has a
    // single stroke there.
    int run = 0;
    for (bool white : big[50]) run += white ? 1 : 0;
    EXPECT_GE(run, 8);
    EXPECT_LE(run, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, DoublePicture, testing::ValuesIn(AllNames()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(MakePictures, FailsWithoutItsFont) {
  const std::string tool = MAKE_PICTURES;
  if (tool.empty()) GTEST_SKIP() << "make_pictures was not built (no FreeType)";
  literfal::testing::TempDir dir;
  // Exactly 1 is asked for, the tool's own failure status; 127 would mean that it did not start
  // and -1 that a signal ended it, and neither shows that it noticed the missing font.
  EXPECT_EQ(literfal::testing::RunProgram(
                {tool, dir.path().string(), (dir.path() / "no-such-font.ttf").string()}),
            1);
}

}  // namespace
