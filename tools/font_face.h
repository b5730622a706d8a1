// SPDX-License-Identifier: GPL-2.0-or-later
// One font file opened with FreeType, and the few outline operations shared by the tools
// that draw letters (the letter pictures and the icon).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

class FontFace {
 public:
  explicit FontFace(const std::string& path) {
    if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(library_, path.c_str(), 0, &face_)) {
      FT_Done_FreeType(library_);
      throw std::runtime_error("cannot open the font " + path);
    }
  }
  ~FontFace() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  double units_per_em() const { return face_->units_per_EM; }

  // The glyph of `code` in font units, unhinted; valid until the next glyph is loaded.
  FT_Outline& Unscaled(char32_t code) {
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    if (index == 0) throw std::runtime_error("the font has no glyph for a needed character");
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
      throw std::runtime_error("cannot load a glyph");
    return face_->glyph->outline;
  }

  // A copy of `glyph` that the caller may transform; Render frees it.
  FT_Outline Copy(const FT_Outline& glyph) {
    FT_Outline outline;
    if (FT_Outline_New(library_, glyph.n_points, glyph.n_contours, &outline))
      throw std::runtime_error("out of memory");
    FT_Outline_Copy(&glyph, &outline);
    return outline;
  }

  // Draws `outline` (in 26.6 pixels, y up) onto a width x height canvas whose row 0 is the
  // top, one byte of coverage 0..255 a pixel. The outline is freed afterwards.
  std::vector<unsigned char> Render(FT_Outline& outline, int width, int height) {
    std::vector<unsigned char> grey(static_cast<size_t>(width) * height, 0);
    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.rows = static_cast<unsigned>(height);
    target.width = static_cast<unsigned>(width);
    target.pitch = width;  // a positive pitch: rows run from the top
    target.buffer = grey.data();
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    target.num_grays = 256;
    const FT_Error error = FT_Outline_Get_Bitmap(library_, &outline, &target);
    FT_Outline_Done(library_, &outline);
    if (error) throw std::runtime_error("cannot render a glyph");
    return grey;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// A length in pixels as 26.6 fixed point, rounded half away from zero.
inline FT_Pos Round26(double pixels) { return static_cast<FT_Pos>(std::lround(pixels * 64.0)); }

// Scales an outline by (fx, fy).
inline void ScaleOutline(FT_Outline& outline, double fx, double fy) {
  FT_Matrix m{static_cast<FT_Fixed>(std::lround(fx * 65536.0)), 0, 0,
              static_cast<FT_Fixed>(std::lround(fy * 65536.0))};
  FT_Outline_Transform(&outline, &m);
}
