/*
 * Rasterises shapes into a grid of colour bytes, then folds that grid, two pixel rows at a time,
 * into character cells. The shapes write through Plot, which clips, so they may lie partly or
 * wholly off the grid. Later shapes overwrite earlier ones. A Canvas changes only when Into is
 * called, and Into leaves the pixels as they are.
 */
#include "pixels.h"

#include <cmath>
#include <numbers>

namespace artgen {

void PixelCanvas::Plot(int x, int y, std::uint8_t colour) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y][x] = colour;
}

std::uint8_t PixelCanvas::At(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return kBlack;
  return pixels_[y][x];
}

void PixelCanvas::Rect(int left, int top, int right, int bottom, std::uint8_t colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) Plot(x, y, colour);
  }
}

void PixelCanvas::Ring(double cx, double cy, double inner, double outer, std::uint8_t colour) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The added half measures from the pixel's centre. The inner edge is exclusive and the outer
      // inclusive, so rings that share a radius neither overlap nor leave a gap.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d > inner && d <= outer) Plot(x, y, colour);
    }
  }
}

void PixelCanvas::Arc(double cx, double cy, double inner, double outer, double angle, double spread,
                      std::uint8_t colour) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      const double d = std::hypot(dx, dy);
      if (d <= inner || d > outer) continue;
      double off = std::atan2(dy, dx) - angle;
      // Brings the difference into -pi to pi, so an arc facing left joins across atan2's seam:
      // -3.1 against 3.14 gives -6.24, which becomes 0.04.
      off = std::remainder(off, 2 * std::numbers::pi);
      if (std::abs(off) <= spread) Plot(x, y, colour);
    }
  }
}

void PixelCanvas::Line(double x0, double y0, double x1, double y1, std::uint8_t colour) {
  // One step per pixel of the longer axis leaves no holes: (0,0) to (6,3) takes 6 steps and 7
  // plots. Equal ends give 0 steps and one plot.
  const int steps = static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0))));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
    Plot(static_cast<int>(std::floor(x0 + (x1 - x0) * t)),
         static_cast<int>(std::floor(y0 + (y1 - y0) * t)), colour);
  }
}

void PixelCanvas::Into(Canvas& canvas, int top, int bottom) const {
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Screen row 2 reads pixel rows 2 and 3. Nothing clips here, so `top` must be at least 1 and
      // `bottom` at most kRows.
      const std::uint8_t upper = pixels_[2 * row - 2][column - 1];
      const std::uint8_t lower = pixels_[2 * row - 1][column - 1];
      if (upper == kBlack && lower == kBlack) continue;
      if (upper == lower) {
        canvas.Put(column, row, glyph::kFull, upper);
      } else if (lower == kBlack) {
        canvas.Put(column, row, glyph::kUpperHalf, upper);
      } else if (upper == kBlack) {
        canvas.Put(column, row, glyph::kLowerHalf, lower);
      } else if (lower < 8) {
        // The half that can be a background becomes one: 14 over 4 is an upper half in 14 on 4.
        canvas.Put(column, row, glyph::kUpperHalf, upper, lower);
      } else if (upper < 8) {
        canvas.Put(column, row, glyph::kLowerHalf, lower, upper);
      } else {
        // Two bright colours cannot share a cell: the lower keeps its place over the upper.
        canvas.Put(column, row, glyph::kLowerHalf, lower, static_cast<std::uint8_t>(upper & 7));
      }
    }
  }
}

}  // namespace artgen
