/*
 * Draws large text by turning each lit font pixel into a rectangle on a PixelCanvas. Letters sit
 * on a grid of six font columns, five for the shape and one for the gap, and both the measuring
 * and the drawing code rely on that grid. Callers measure with TextWidth first to place the text,
 * then draw it with BigText using the same scale.
 */
#include "font.h"

#include <array>
#include <cctype>
#include <cmath>

namespace artgen {
namespace {

// Every row string in the table must be this wide, since BigText reads five characters from each
// without checking its length.
constexpr int kGlyphWidth = 5;

struct Glyph {
  char letter;
  std::array<std::string_view, kGlyphHeight> rows;
};

// Our own letter shapes, one string per pixel row.
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "    #", "    #", "    #", "    #", "#   #", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
};

const Glyph* Find(char c) {
  // Lower case finds the capital's shape. The cast matters because toupper is undefined for
  // negative char values other than EOF.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.letter == upper) return &glyph;
  }
  // A space has no entry and ends up here, as does any other sign without a shape.
  return nullptr;
}

}  // namespace

int TextWidth(std::string_view text, FontScale scale) {
  // The length is unsigned, so without this check an empty text would wrap round to a huge width
  // in the subtraction below.
  if (text.empty()) return 0;
  // The last letter has no gap after it: five letters take 5 * 6 - 1 = 29 font columns, or 58
  // pixels at scale 2. Seven letters at scale 1.5 take 61.5, rounded to 62.
  const double columns = static_cast<double>(text.size() * (kGlyphWidth + 1) - 1);
  return static_cast<int>(std::lround(columns * scale.x));
}

void BigText(PixelCanvas& pixels, int x, int y, std::string_view text, std::uint8_t colour,
             FontScale scale) {
  // Font column n starts at pixel x + n * scale.x, rounded.
  const auto edge = [&](int column) { return x + static_cast<int>(std::lround(column * scale.x)); };
  int column = 0;
  for (char c : text) {
    if (const Glyph* glyph = Find(c)) {
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          if (glyph->rows[gy][gx] != '#') continue;
          // A rectangle ends one pixel before the next font column starts, so neighbours meet
          // without gap or overlap after rounding. At scale 1.5 and x = 0 the columns start at 0,
          // 2, 3, 5 and 6, which makes them 2, 1, 2, 1 and 2 pixels wide.
          pixels.Rect(edge(column + gx), y + gy * scale.y, edge(column + gx + 1) - 1,
                      y + (gy + 1) * scale.y - 1, colour);
        }
      }
    }
    // The position moves on even when no glyph was found, which is how spaces work.
    column += kGlyphWidth + 1;
  }
}

}  // namespace artgen
