// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the windowed program's 29 letter pictures from the font DejaVu Sans.
//
//   make_pictures OUTPUT_DIR [FONT_FILE]
//
// Writes A.bmp ... Z.bmp (the 22 plain letters), SX GX CX HX UX JX.bmp (the accented
// letters) and PU.bmp (the empty cell) into OUTPUT_DIR. Every picture is 32 x 45 pixels,
// the size of one board cell. Beside each, NAME@2x.bmp is the same picture for screens of
// twice the pixels, 64 x 90, drawn from the outlines at that size rather than enlarged. A letter
// picture is a 1-bit bitmap, white capital on black; the empty cell is a 4-bit bitmap of plain
// yellow in the standard 16-colour table.
//
// The capitals stand 36 pixels high in a cell only 32 wide, so each outline is condensed
// a little, then emboldened until its strokes are about 4.5 pixels across (a bold letter
// for this size), and finally fitted exactly into its box. The anti-aliased result is cut
// at half grey, which leaves strokes of 4 or 5 whole pixels. The book weight of the face
// is the right starting point: the bold weight's stems are twice too wide at this height
// and thinning them by half breaks the apexes of A, M and V. The same font file and
// FreeType version always give the same bytes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "font_face.h"

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The measures of a picture, in its own pixels: `k` pixels for each pixel of the board's
// cell (1, or 2 for the pictures of screens with twice the pixels).
struct Grid {
  explicit Grid(int k) : k(k) {}
  int k;
  int width = 32 * k;
  int height = 45 * k;
  // Plain capitals stand in rows 8 to 43 of the cell counted from the top.
  int letter_top = 8 * k;
  int letter_bottom = 44 * k - 1;
  // Accented capitals are a little smaller to make room for the mark above them.
  int accented_letter_top = 11 * k;
  int mark_gap = 3 * k;  // empty rows between the mark and the letter
  int mark_height = 7 * k;
  int mark_width = 16 * k;
  // Widest letter: leaves at least three black columns on each side, so that neighbouring
  // cells on the board never run into each other.
  int max_letter_width = 26 * k;
  // The stroke width aimed at. The marks are emboldened by a fixed amount so that they
  // read as clearly as the letters below them.
  double stroke = 4.5 * k;
  double mark_grow = 1.5 * k;
};

// Width of the letters against the face's own proportions.
constexpr double kCondense = 0.8;
constexpr double kMarkUnits = 376.0;  // height of the face's circumflex, in font units

// One picture as a grid of on/off pixels, row 0 at the top.
struct Mask {
  int width;
  int height;
  std::vector<std::uint8_t> on;

  explicit Mask(const Grid& g) : Mask(g.width, g.height) {}
  Mask(int w, int h) : width(w), height(h), on(static_cast<size_t>(w) * h, 0) {}
  std::uint8_t& at(int x, int y) { return on[static_cast<size_t>(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return on[static_cast<size_t>(y) * width + x]; }
};

struct Extent {
  int left = 0, right = -1, top = 0, bottom = -1;  // inclusive; empty when right < left
  bool empty() const { return right < left; }
  int width() const { return right - left + 1; }
};

Extent ExtentOf(const Mask& m) {
  Extent e{m.width, -1, m.height, -1};
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.at(x, y)) {
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
      }
  return e;
}

// The face's proportions, taken from H, and its letters rendered to masks.
class Font {
 public:
  explicit Font(const std::string& path) : face_(path) {
    units_ = face_.units_per_em();
    cap_height_ = Measure(U'H', false, true);
    stem_width_ = Measure(U'H', true, false);
    bar_height_ = Measure(U'H', false, false);
  }
  double units() const { return units_; }
  // In font units: the height of the capitals, the width of a vertical stem and the
  // height of a horizontal bar, all taken from H.
  double cap_height() const { return cap_height_; }
  double stem_width() const { return stem_width_; }
  double bar_height() const { return bar_height_; }

  // Renders one character into a canvas of the given size. The outline is scaled to
  // (sx, sy) pixels per em and grown (or thinned) by (grow_x, grow_y) pixels; then it is
  // fitted so that it stands exactly box_height pixels high from `bottom` pixels above
  // the canvas' bottom edge, at most box_width wide, centred across the canvas. Returns
  // the pixels that are at least half covered.
  Mask Render(char32_t code, int canvas_width, int canvas_height, double box_width, double bottom,
              double box_height, double sx, double sy, double grow_x, double grow_y) {
    FT_Outline outline = face_.Copy(face_.Unscaled(code));

    // Font units to 26.6 pixels at the given size per em.
    ScaleOutline(outline, sx * 64.0 / units_, sy * 64.0 / units_);
    FT_Outline_EmboldenXY(&outline, Round26(grow_x), Round26(grow_y));

    FT_BBox box;
    FT_Outline_Get_BBox(&outline, &box);
    const double w = static_cast<double>(box.xMax - box.xMin);
    const double h = static_cast<double>(box.yMax - box.yMin);
    const double fy = box_height * 64.0 / h;
    const double fx = std::min(fy, box_width * 64.0 / w);
    ScaleOutline(outline, fx, fy);
    FT_Outline_Get_BBox(&outline, &box);
    const double fitted_width = static_cast<double>(box.xMax - box.xMin);
    FT_Outline_Translate(&outline, Round26((canvas_width - fitted_width / 64.0) / 2.0) - box.xMin,
                         Round26(bottom) - box.yMin);

    const std::vector<unsigned char> grey = face_.Render(outline, canvas_width, canvas_height);

    Mask mask(canvas_width, canvas_height);
    for (size_t i = 0; i < grey.size(); ++i) mask.on[i] = grey[i] >= 128 ? 1 : 0;
    return mask;
  }

 private:
  // Measures a glyph at one pixel per font unit: its whole height (whole), or the first
  // run of ink along its middle row (across) or its middle column.
  double Measure(char32_t code, bool across, bool whole) {
    FT_Outline& glyph = face_.Unscaled(code);
    FT_BBox box;
    FT_Outline_Get_BBox(&glyph, &box);
    if (whole) return static_cast<double>(box.yMax - box.yMin);
    const int w = static_cast<int>(box.xMax - box.xMin) + 1;
    const int h = static_cast<int>(box.yMax - box.yMin) + 1;
    FT_Outline outline = face_.Copy(glyph);
    FT_Outline_Translate(&outline, -box.xMin, -box.yMin);
    ScaleOutline(outline, 64.0, 64.0);
    const std::vector<unsigned char> grey = face_.Render(outline, w, h);
    auto ink = [&](int x, int y) { return grey[static_cast<size_t>(y) * w + x] >= 128; };
    int run = 0;
    if (across) {
      for (int x = 0; x < w && (run == 0 || ink(x, h / 4)); ++x) run += ink(x, h / 4) ? 1 : 0;
    } else {
      for (int y = 0; y < h && (run == 0 || ink(w / 2, y)); ++y) run += ink(w / 2, y) ? 1 : 0;
    }
    return run;
  }

  FontFace face_;
  double units_ = 2048;
  double cap_height_ = 0, stem_width_ = 0, bar_height_ = 0;
};

Mask RenderLetter(Font& font, const Grid& g, char letter, int top_row) {
  const double height = g.letter_bottom - top_row + 1;
  // Pixels per em that make the cap height fill the rows, before the small correction
  // of the final fit; the horizontal size condenses the face.
  const double sy = height * font.units() / font.cap_height();
  const double sx = sy * kCondense;
  const double grow_x = g.stroke - font.stem_width() * sx / font.units();
  const double grow_y = g.stroke - font.bar_height() * sy / font.units();
  Mask m = font.Render(static_cast<unsigned char>(letter), g.width, g.height, g.max_letter_width,
                       g.height - 1 - g.letter_bottom, height, sx, sy, grow_x, grow_y);
  // Centre on whole pixels: the black columns left and right differ by at most one.
  const Extent e = ExtentOf(m);
  if (e.empty()) throw std::runtime_error(std::string("the letter ") + letter + " came out empty");
  const int shift = (g.width - e.width()) / 2 - e.left;
  if (shift != 0) {
    Mask moved(g);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (m.at(x, y)) moved.at(x + shift, y) = 1;
    m = moved;
  }
  return m;
}

// Puts the mark (circumflex or breve) above an accented letter: centred over the top of
// the letter (over the stem of J), with kMarkGap empty rows between them.
void AddMark(Font& font, const Grid& g, Mask& letter, char32_t mark) {
  const Extent body = ExtentOf(letter);
  // The columns of the letter's first few rows decide where its top is.
  int left = g.width, right = -1;
  for (int y = body.top; y < body.top + 4 * g.k; ++y)
    for (int x = 0; x < g.width; ++x)
      if (letter.at(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // Drawn wider than the face has it, then fitted into mark_width x mark_height.
  const double size = g.mark_height * font.units() / kMarkUnits;
  Mask m = font.Render(mark, g.width, g.height, g.mark_width, 10 * g.k, g.mark_height, size * 2.0,
                       size, g.mark_grow, g.mark_grow);
  const Extent e = ExtentOf(m);
  const int bottom = body.top - g.mark_gap - 1;
  const int dy = bottom - e.bottom;
  if (e.empty() || e.top + dy < g.k)
    throw std::runtime_error("a mark does not fit above its letter");
  // The difference of the two centres, from sums to stay on whole numbers.
  const int dx = ((left + right) - (e.left + e.right)) / 2;
  if (e.left + dx < 0 || e.right + dx >= g.width)
    throw std::runtime_error("a mark does not fit across its letter");
  for (int y = e.top; y <= e.bottom; ++y)
    for (int x = e.left; x <= e.right; ++x)
      if (m.at(x, y)) letter.at(x + dx, y + dy) = 1;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Rgb {
  std::uint8_t r, g, b;
};

// A standard .bmp file: file header, the 40-byte information header, the colour table
// and the rows from the bottom up, each padded to four bytes.
std::vector<std::uint8_t> BmpFile(const Grid& g, int bits, const std::vector<Rgb>& colours,
                                  const std::vector<std::uint8_t>& pixels_bottom_up) {
  constexpr std::uint32_t kFileHeader = 14;
  constexpr std::uint32_t kInfoHeader = 40;
  // 96 dots per inch for the board's cell
  const auto pixels_per_metre = static_cast<std::uint32_t>(3780 * g.k);
  const auto table = static_cast<std::uint32_t>(colours.size() * 4);
  const auto image = static_cast<std::uint32_t>(pixels_bottom_up.size());
  const std::uint32_t offset = kFileHeader + kInfoHeader + table;

  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + image);
  Put32(out, 0);  // two reserved words
  Put32(out, offset);

  Put32(out, kInfoHeader);
  Put32(out, static_cast<std::uint32_t>(g.width));
  Put32(out, static_cast<std::uint32_t>(g.height));  // positive: bottom-up rows
  Put16(out, 1);                                     // planes
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);  // BI_RGB, uncompressed
  Put32(out, image);
  Put32(out, pixels_per_metre);
  Put32(out, pixels_per_metre);
  Put32(out, static_cast<std::uint32_t>(colours.size()));
  Put32(out, 0);  // all colours are important
  for (const Rgb& c : colours) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  out.insert(out.end(), pixels_bottom_up.begin(), pixels_bottom_up.end());
  return out;
}

std::vector<std::uint8_t> LetterBmp(const Grid& g, const Mask& m) {
  const int stride = g.width / 8;  // pixels of one bit, a whole number of 4-byte words
  std::vector<std::uint8_t> pixels(static_cast<size_t>(stride) * g.height, 0);
  for (int row = 0; row < g.height; ++row) {
    const int y = g.height - 1 - row;
    for (int x = 0; x < g.width; ++x)
      if (m.at(x, y)) pixels[static_cast<size_t>(row) * stride + x / 8] |= 0x80 >> (x % 8);
  }
  return BmpFile(g, 1, {{0, 0, 0}, {255, 255, 255}}, pixels);
}

// The sixteen colours of the usual 16-colour table of 4-bit bitmaps, in their usual order.
const std::vector<Rgb> kStandardColours = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
constexpr std::uint8_t kYellow = 11;

std::vector<std::uint8_t> EmptyCellBmp(const Grid& g) {
  const int stride = g.width / 2;  // pixels of four bits, a whole number of 4-byte words
  std::vector<std::uint8_t> pixels(static_cast<size_t>(stride) * g.height,
                                   static_cast<std::uint8_t>(kYellow << 4 | kYellow));
  return BmpFile(g, 4, kStandardColours, pixels);
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Accented {
  const char* name;
  char base;
  char32_t mark;
};

constexpr char32_t kCircumflex = 0x02C6;  // modifier letter circumflex accent
constexpr char32_t kBreve = 0x02D8;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_pictures OUTPUT_DIR [FONT_FILE]\n";
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    Font font(argc == 3 ? argv[2] : kDefaultFont);

    const std::array<Accented, 6> accented{{{"SX", 'S', kCircumflex},
                                            {"GX", 'G', kCircumflex},
                                            {"CX", 'C', kCircumflex},
                                            {"HX", 'H', kCircumflex},
                                            {"UX", 'U', kBreve},
                                            {"JX", 'J', kCircumflex}}};
    for (const char* suffix : {"", "@2x"}) {
      const Grid g(suffix[0] == '\0' ? 1 : 2);
      auto file = [&](const std::string& name) { return dir / (name + suffix + ".bmp"); };
      for (char letter : std::string("ABCDEFGHIJKLMNOPRSTUVZ"))
        WriteFile(file(std::string(1, letter)),
                  LetterBmp(g, RenderLetter(font, g, letter, g.letter_top)));
      for (const Accented& a : accented) {
        Mask m = RenderLetter(font, g, a.base, g.accented_letter_top);
        AddMark(font, g, m, a.mark);
        WriteFile(file(a.name), LetterBmp(g, m));
      }
      WriteFile(file("PU"), EmptyCellBmp(g));
    }
  } catch (const std::exception& e) {
    std::cerr << "make_pictures: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
