// A 5 x 7 pixel font of capitals, digits and a few signs, for big letters on a PixelCanvas.
#pragma once

#include <cstdint>
#include <string_view>

#include "pixels.h"

namespace artgen {

// Pixels per font pixel; a fractional width alternates wider and narrower columns.
struct FontScale {
  double x = 1;
  int y = 1;
};

// Width in pixels of `text` drawn with one pixel column between letters.
int TextWidth(std::string_view text, FontScale scale = {});
inline constexpr int kGlyphHeight = 7;

// Draws `text` with its top left at (x, y); characters without a glyph leave a gap.
void BigText(PixelCanvas& pixels, int x, int y, std::string_view text, std::uint8_t colour,
             FontScale scale = {});

}  // namespace artgen
