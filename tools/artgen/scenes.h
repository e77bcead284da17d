// The pictures the animation is made of. Each takes the moment it shows as numbers (an angle,
// a phase, a position) so a frame set is a sequence of calls; pixel coordinates as in
// PixelCanvas, cells as in Canvas.
#pragma once

#include <cstdint>
#include <string_view>

#include "canvas.h"
#include "pixels.h"

namespace artgen {

inline constexpr double kCentreX = PixelCanvas::kWidth / 2.0;

// An old desk telephone: the handset on its cradle (lifted by `lift` pixels, tilted by `tilt`
// radians while it rings), the body with its rotary dial cut out, the dial's hub in `dial`.
struct PhoneLook {
  std::uint8_t body = kLightRed;
  std::uint8_t dial = kWhite;
  double lift = 0;
  double tilt = 0;
};
void Phone(PixelCanvas& pixels, double cx, double top, const PhoneLook& look);

// Sound waves going out left and right of (cx, cy): `count` arcs from `nearest` outwards,
// `gap` apart, reaching `spread` radians above and below the level.
struct Waves {
  double nearest = 18;
  double gap = 4;
  int count = 3;
  double spread = 0.42;
  std::uint8_t colour = kYellow;
};
void SoundWaves(PixelCanvas& pixels, double cx, double cy, const Waves& waves);

// A bell hanging from (cx, pivotY), swung by `angle` radians, its clapper swinging behind.
void Bell(PixelCanvas& pixels, double cx, double pivotY, double angle, std::uint8_t body,
          std::uint8_t shine);

// A coin turned `turn` radians about its upright axis, a Z struck on both faces.
void Coin(PixelCanvas& pixels, double cx, double cy, double radius, double turn);

// Rings going out from the centre, `phase` pixels on; the first ring closest to it.
void Ripples(PixelCanvas& pixels, double cx, double cy, double phase, double gap,
             std::uint8_t colour, double maxRadius);

// Level meters on the cells: bars of the given heights (in half rows) standing on `baseRow`,
// green low, yellow higher, red at the top.
void Meters(Canvas& canvas, int baseRow, const int* heights, int count, int barWidth, int gap);

// Every visible cell of a rectangle in one colour (a colour per row costs one change a row).
void Tint(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t colour);
// Colours one step darker: bright to dim, dim to dark grey, dark grey to black.
std::uint8_t Dimmer(std::uint8_t colour);
void Dim(Canvas& canvas, int steps);

// The caller's caption under the picture, centred, with a spinner after it.
void Caption(Canvas& canvas, std::string_view text, std::uint8_t colour, int frame);

}  // namespace artgen
