/*
 * Draws text, filled areas and box outlines by way of Put, which drops positions outside the
 * canvas. Shapes may therefore hang over an edge and are simply clipped. Whatever is drawn later
 * replaces the whole cell, background included.
 */
#include "canvas.h"

namespace artgen {

void Canvas::Put(int column, int row, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg) {
  if (OnCanvas(column, row)) cells_[Index(column, row)] = Cell{ch, fg, bg};
}

void Canvas::Text(int column, int row, std::string_view text, std::uint8_t fg, std::uint8_t bg) {
  // The column advances past dropped characters too, so text starting at column 0 loses its first
  // letter and the rest keeps its place.
  for (char c : text) Put(column++, row, static_cast<std::uint8_t>(c), fg, bg);
}

void Canvas::Centred(int row, std::string_view text, std::uint8_t fg, std::uint8_t bg) {
  // Nine characters start at column 36 and end at 44. With an even length the spare column falls
  // on the right.
  Text(1 + (kColumns - static_cast<int>(text.size())) / 2, row, text, fg, bg);
}

void Canvas::Fill(int left, int top, int right, int bottom, Cell cell) {
  // Both corners are included; a right or bottom edge before its opposite fills nothing.
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) Put(column, row, cell.ch, cell.fg, cell.bg);
  }
}

namespace {

// The callers fill this by position, so the field order must match their lists.
struct BoxGlyphs {
  std::uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

void Box(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t fg,
         const BoxGlyphs& g) {
  // The sides stop short of the corners, which are placed separately; the inside of the box is
  // left untouched.
  for (int column = left + 1; column < right; ++column) {
    canvas.Put(column, top, g.horizontal, fg);
    canvas.Put(column, bottom, g.horizontal, fg);
  }
  for (int row = top + 1; row < bottom; ++row) {
    canvas.Put(left, row, g.vertical, fg);
    canvas.Put(right, row, g.vertical, fg);
  }
  canvas.Put(left, top, g.topLeft, fg);
  canvas.Put(right, top, g.topRight, fg);
  canvas.Put(left, bottom, g.bottomLeft, fg);
  canvas.Put(right, bottom, g.bottomRight, fg);
}

}  // namespace

void DoubleBox(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t fg) {
  Box(canvas, left, top, right, bottom, fg, {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC});
}

void SingleBox(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t fg) {
  Box(canvas, left, top, right, bottom, fg, {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9});
}

}  // namespace artgen
