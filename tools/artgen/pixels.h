// Half-block pixels: each cell holds two square pixels, its upper and lower half, so shapes can
// be drawn as geometry (discs, rings, lines) and move by half a row. Black is no pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "layout.h"

namespace artgen {

class PixelCanvas {
 public:
  static constexpr int kWidth = kColumns;
  static constexpr int kHeight = 2 * kRows;

  // 0-based pixel coordinates; pixel row 0 is the upper half of screen row 1.
  void Plot(int x, int y, std::uint8_t colour);
  std::uint8_t At(int x, int y) const;

  void Rect(int left, int top, int right, int bottom, std::uint8_t colour);
  // Every pixel whose centre lies within the distance band from (cx, cy).
  void Ring(double cx, double cy, double inner, double outer, std::uint8_t colour);
  void Disc(double cx, double cy, double radius, std::uint8_t colour) {
    Ring(cx, cy, -1, radius, colour);
  }
  // The part of a ring within `spread` radians of the direction `angle` (0 is to the right,
  // growing downwards).
  void Arc(double cx, double cy, double inner, double outer, double angle, double spread,
           std::uint8_t colour);
  void Line(double x0, double y0, double x1, double y1, std::uint8_t colour);

  // Puts the pixels of rows `top` to `bottom` on the canvas (by default the frames' picture):
  // cells without a pixel keep what the canvas holds. Two different colours in one cell need a
  // background, which only the dark colours can be.
  void Into(Canvas& canvas, int top = kArtTop, int bottom = kArtBottom) const;

 private:
  std::uint8_t pixels_[kHeight][kWidth] = {};
};

}  // namespace artgen
