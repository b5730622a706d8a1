// Renders a FreeType outline into an anti-aliased grey canvas, shared by the tools that
// draw letters (the letter pictures and the icon).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <stdexcept>
#include <vector>

// Draws `outline` (in 26.6 pixels, y up) onto a width x height canvas whose row 0 is the
// top, one byte of coverage 0..255 a pixel. The outline is freed afterwards.
inline std::vector<unsigned char> RenderGrey(FT_Library library, FT_Outline& outline, int width,
                                             int height) {
  std::vector<unsigned char> grey(static_cast<size_t>(width) * height, 0);
  FT_Bitmap target;
  FT_Bitmap_Init(&target);
  target.rows = static_cast<unsigned>(height);
  target.width = static_cast<unsigned>(width);
  target.pitch = width;  // a positive pitch: rows run from the top
  target.buffer = grey.data();
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  target.num_grays = 256;
  const FT_Error error = FT_Outline_Get_Bitmap(library, &outline, &target);
  FT_Outline_Done(library, &outline);
  if (error) throw std::runtime_error("cannot render a glyph");
  return grey;
}
