// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the desktop icon: one board cell of the windowed game, the white capital L on
// black, framed in the yellow of an empty cell, as PNG files at the usual sizes.
//
//   make_icon OUTPUT_DIR [FONT_FILE]
//
// Writes OUTPUT_DIR/NxN/apps/literfal.png for N = 16, 22, 24, 32, 48, 64, 128 and 256,
// the layout of the hicolor icon theme. The letter is drawn as the letter pictures are
// (DejaVu Sans, condensed a little and emboldened to a bold stroke), but anti-aliased at
// each size, so that the small icons stay sharp and the large ones smooth. The same font
// file, FreeType and zlib versions always give the same bytes.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "font_face.h"

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::array kSizes{16, 22, 24, 32, 48, 64, 128, 256};

// Proportions of the icon, as parts of its size.
constexpr double kMargin = 1.0 / 16;  // transparent edge around the tile
constexpr double kCorner = 0.16;      // radius of the tile's corners
constexpr double kFrame = 0.085;      // width of the yellow frame
constexpr double kCapHeight = 0.56;   // height of the letter
constexpr double kCondense = 0.8;     // the letter pictures' narrowing of the face
constexpr double kStroke = 4.5 / 36;  // the letter pictures' stroke against their height

struct Rgba {
  double r, g, b, a;  // 0..1, not premultiplied
};
constexpr Rgba kYellow{1.0, 1.0, 0.0, 1.0};
constexpr Rgba kBlack{0.0, 0.0, 0.0, 1.0};
constexpr Rgba kWhite{1.0, 1.0, 1.0, 1.0};

struct Image {
  int size;
  std::vector<Rgba> pixels;
  explicit Image(int s) : size(s), pixels(static_cast<size_t>(s) * s, Rgba{0, 0, 0, 0}) {}
  Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * size + x]; }
};

// Paints colour over a pixel with the given coverage (source-over).
void Blend(Rgba& dst, const Rgba& src, double coverage) {
  const double a = src.a * coverage;
  const double out = a + dst.a * (1 - a);
  if (out <= 0) return;
  dst.r = (src.r * a + dst.r * dst.a * (1 - a)) / out;
  dst.g = (src.g * a + dst.g * dst.a * (1 - a)) / out;
  dst.b = (src.b * a + dst.b * dst.a * (1 - a)) / out;
  dst.a = out;
}

bool InsideRoundedSquare(double x, double y, double left, double right, double radius) {
  const double cx = std::clamp(x, left + radius, right - radius);
  const double cy = std::clamp(y, left + radius, right - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && x >= left && x <= right &&
         y >= left && y <= right;
}

// A rounded square from left to right on both axes, with 8 x 8 samples a pixel.
void FillRoundedSquare(Image& image, double left, double right, double radius, const Rgba& colour) {
  constexpr int kSamples = 8;
  for (int y = 0; y < image.size; ++y)
    for (int x = 0; x < image.size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          hits += InsideRoundedSquare(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples, left,
                                      right, radius);
      if (hits > 0)
        Blend(image.at(x, y), colour, static_cast<double>(hits) / (kSamples * kSamples));
    }
}

// The face's L, drawn as the letter pictures draw their letters.
class Font {
 public:
  explicit Font(const std::string& path) : face_(path) {}

  // The letter's coverage on a size x size canvas (row 0 at the top): cap_height whole
  // pixels high with strokes of stroke whole pixels, centred on the pixel grid so that
  // the edges of its stem and its bar stay sharp at the small sizes.
  std::vector<unsigned char> Letter(int size, int cap_height, int stroke) {
    // L is one polygon: its stem is the gap between its two smallest x, its bar the gap
    // between its two smallest y (in font units).
    const FT_Outline& glyph = face_.Unscaled(U'L');
    std::vector<FT_Pos> xs, ys;
    for (int i = 0; i < glyph.n_points; ++i) {
      xs.push_back(glyph.points[i].x);
      ys.push_back(glyph.points[i].y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (xs.size() < 3 || ys.size() < 3) throw std::runtime_error("the font's L is not a plain L");
    const double stem = static_cast<double>(xs[1] - xs[0]);
    const double bar = static_cast<double>(ys[1] - ys[0]);
    const double high = static_cast<double>(ys.back() - ys.front());

    // Emboldening adds the same to the height as to the bar, so the scale that leaves
    // the letter cap_height high once its bar is stroke high follows at once.
    const double sy = (cap_height - stroke) / (high - bar);  // pixels per font unit
    const double sx = sy * kCondense;
    FT_Outline outline = face_.Copy(glyph);
    ScaleOutline(outline, sx * 64.0, sy * 64.0);
    FT_Outline_EmboldenXY(&outline, Round26(stroke - stem * sx), Round26(stroke - bar * sy));
    FT_BBox box;
    FT_Outline_Get_BBox(&outline, &box);
    const double width = static_cast<double>(box.xMax - box.xMin) / 64.0;
    const double height = static_cast<double>(box.yMax - box.yMin) / 64.0;
    FT_Outline_Translate(&outline, 64 * std::lround((size - width) / 2) - box.xMin,
                         64 * std::lround((size - height) / 2) - box.yMin);

    return face_.Render(outline, size, size);
  }

 private:
  FontFace face_;
};

Image DrawIcon(Font& font, int size) {
  Image image(size);
  // Edges on whole pixels, so that the small icons keep a crisp frame.
  const double left = std::round(size * kMargin);
  const double right = size - left;
  const double radius = size * kCorner;
  const double frame = std::max(1.0, std::round(size * kFrame));
  FillRoundedSquare(image, left, right, radius, kYellow);
  FillRoundedSquare(image, left + frame, right - frame, std::max(0.0, radius - frame), kBlack);
  const int cap_height = static_cast<int>(std::lround(size * kCapHeight));
  const int stroke = std::max(1, static_cast<int>(std::lround(cap_height * kStroke)));
  const std::vector<unsigned char> letter = font.Letter(size, cap_height, stroke);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (const unsigned char c = letter[static_cast<size_t>(y) * size + x]; c > 0)
        Blend(image.at(x, y), kWhite, c / 255.0);
  return image;
}

void PutBig32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char* type,
              const std::vector<unsigned char>& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBig32(out, static_cast<std::uint32_t>(crc));
}

unsigned char Byte(double v) {
  return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// An 8-bit RGBA PNG, every row unfiltered.
std::vector<unsigned char> PngFile(const Image& image) {
  std::vector<unsigned char> raw;
  for (int y = 0; y < image.size; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < image.size; ++x) {
      const Rgba& p = image.pixels[static_cast<size_t>(y) * image.size + x];
      raw.insert(raw.end(), {Byte(p.r), Byte(p.g), Byte(p.b), Byte(p.a)});
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("zlib cannot compress the picture");
  packed.resize(packed_size);

  std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBig32(header, static_cast<std::uint32_t>(image.size));
  PutBig32(header, static_cast<std::uint32_t>(image.size));
  header.insert(header.end(),
                {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_icon OUTPUT_DIR [FONT_FILE]\n";
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    Font font(argc == 3 ? argv[2] : kDefaultFont);
    for (int size : kSizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      WriteFile(dir / name / "apps" / "literfal.png", PngFile(DrawIcon(font, size)));
    }
  } catch (const std::exception& e) {
    std::cerr << "make_icon: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
