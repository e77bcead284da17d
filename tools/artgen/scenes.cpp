/*
 * Computes each picture from its numeric arguments alone. The phone, bell and coin work backwards
 * from the screen: PaintEach visits the pixel centres, and a paint function turns each into the
 * object's own coordinates and answers with a colour, or black for nothing. Waves and ripples use
 * the arcs and rings of PixelCanvas instead. The remaining functions work on cells; Tint and Dim
 * recolour only what the canvas already holds, so they must run after the picture has been put
 * there.
 */
#include "scenes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "font.h"
#include "layout.h"

namespace artgen {
namespace {

constexpr double kPi = std::numbers::pi;

// Calls paint(x, y) with every pixel centre; a returned colour other than black is plotted.
template <typename Paint>
void PaintEach(PixelCanvas& pixels, Paint paint) {
  for (int y = 0; y < PixelCanvas::kHeight; ++y) {
    for (int x = 0; x < PixelCanvas::kWidth; ++x) {
      const std::uint8_t colour = paint(x + 0.5, y + 0.5);
      // Skipping black leaves the pixel as it was, so holes such as those in the dial show
      // whatever was drawn there before.
      if (colour != kBlack) pixels.Plot(x, y, colour);
    }
  }
}

// The handset in its own coordinates (u right, v down from the middle of its grip): a grip
// with the ear and mouth pieces hanging from its ends.
bool InHandset(double u, double v) {
  const bool grip = std::abs(u) <= 12 && v >= -1.5 && v <= 1;
  // abs(u) folds both ends onto one test. The factor 1.3 flattens the circle to about 2.6 pixels
  // below its centre, and the cut at -1.5 keeps its top level with the grip.
  const bool piece = std::hypot(std::abs(u) - 12, (v - 1.5) * 1.3) <= 3.4 && v >= -1.5;
  return grip || piece;
}

// The body, its top `top`: the cradle's two hooks, then a trapezoid widening downwards.
bool InBody(double x, double y, double cx, double top) {
  const double v = y - top;
  if (v < 0 || v > 15) return false;
  if (v < 2) return std::abs(std::abs(x - cx) - 6) <= 1;
  // The half width grows from 8 just under the hooks to 13.85 at the bottom, where v is 15.
  const double half = 8 + (v - 2) * 0.45;
  return std::abs(x - cx) <= half;
}

// The rotary dial, cut out of the body: its rim and ten finger holes round a hub.
std::uint8_t DialPixel(double x, double y, double cx, double cy, const PhoneLook& look) {
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::hypot(dx, dy);
  if (d < 1.3) return look.dial;
  if (d > 5.6 && d < 6.8) return kBlack;
  if (d > 2.8 && d < 5.2) {
    const double angle = std::atan2(dy, dx);
    // The offset from the middle of the nearest hole. Holes repeat every 0.628 radians, so it is
    // at most 0.314, and the test against 0.3 below leaves a thin web between neighbours.
    const double slot = std::remainder(angle - 0.3, 2 * kPi / 10);
    const bool stop = angle > 0.6 && angle < 1.4;  // the finger stop leaves a gap
    if (!stop && std::abs(slot) < 0.3) return kBlack;
  }
  return look.body;
}

}  // namespace

void Phone(PixelCanvas& pixels, double cx, double top, const PhoneLook& look) {
  // Lift is subtracted because y grows downwards. It moves the handset only; the body hangs from
  // `top`.
  const double handsetY = top + 1.5 - look.lift;
  const double bodyTop = top + 5;
  const double dialY = bodyTop + 9;  // an odd pixel row: the hub fills one cell row
  PaintEach(pixels, [&](double x, double y) -> std::uint8_t {
    const double dx = x - cx;
    const double dy = y - handsetY;
    // Turns the pixel back by the tilt rather than the handset forward, so InHandset can test a
    // level shape.
    const double u = dx * std::cos(look.tilt) + dy * std::sin(look.tilt);
    const double v = -dx * std::sin(look.tilt) + dy * std::cos(look.tilt);
    // Tested before the body, so the handset covers the hooks where they overlap.
    if (InHandset(u, v)) return look.body;
    if (!InBody(x, y, cx, bodyTop)) return kBlack;
    return DialPixel(x, y, cx, dialY, look);
  });
}

void SoundWaves(PixelCanvas& pixels, double cx, double cy, const Waves& waves) {
  for (int i = 0; i < waves.count; ++i) {
    // The outer radius of each arc: the default Waves give 18, 22 and 26.
    const double radius = waves.nearest + i * waves.gap;
    pixels.Arc(cx, cy, radius - 1.3, radius, 0, waves.spread, waves.colour);
    pixels.Arc(cx, cy, radius - 1.3, radius, kPi, waves.spread, waves.colour);
  }
}

void Bell(PixelCanvas& pixels, double cx, double pivotY, double angle, std::uint8_t body,
          std::uint8_t shine) {
  constexpr double kHeight = 20;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // The clapper lags behind the bell's swing.
  const double clapperU = -std::sin(angle) * 9;
  PaintEach(pixels, [&](double x, double y) -> std::uint8_t {
    const double dx = x - cx;
    const double dy = y - pivotY;
    // As in Phone, the pixel is turned back by the angle, so the shape below is that of a bell at
    // rest, with v running down from the pivot.
    const double u = dx * c + dy * s;
    const double v = -dx * s + dy * c;
    if (std::hypot(u, v - 1.5) <= 2.2 && std::hypot(u, v - 1.5) > 0.9) return body;  // crown
    // The clapper's centre is at v 24.5, one pixel below the lip's edge at 23.5. It is tested
    // before the body, so its top shows over the lip.
    if (std::hypot(u - clapperU * 0.3, v - kHeight - 4.5) <= 2.3) return kLightRed;
    const double depth = v - 3.5;
    if (depth < 0 || depth > kHeight) return kBlack;
    // A quarter ellipse rounds the shoulder: the factor is 0 at depth 0, about 0.66 at depth 1 and
    // 1 from depth 4 on.
    const double dome = depth < 4 ? std::sqrt(1 - std::pow(1 - depth / 4, 2)) : 1;
    // The cube keeps the waist slim and flares late: 6 at the top, 6.875 halfway down and 13 at
    // the bottom, before the lip is added.
    double half = (6 + 7 * std::pow(depth / kHeight, 3)) * dome;
    if (depth > kHeight - 2.5) half += 2;  // the lip
    if (std::abs(u) > half) return kBlack;
    if (u < -half * 0.25 && u > -half * 0.7 && depth > 2 && depth < kHeight - 3) return shine;
    return body;
  });
}

void Coin(PixelCanvas& pixels, double cx, double cy, double radius, double turn) {
  const double facing = std::cos(turn);
  // The half width shrinks as the coin turns. The floor of 1.2 keeps a coin seen edge-on visible
  // and the division by `across` below away from zero.
  const double across = std::max(std::abs(facing) * radius, 1.2);
  PaintEach(pixels, [&](double x, double y) -> std::uint8_t {
    const double u = (x - cx) / across;
    const double v = (y - cy) / radius;
    const double d = std::hypot(u, v);
    if (d > 1) return kBlack;
    // The rim, or the whole coin once it is too narrow to carry the letter.
    if (d > 0.86 || across < 3) return facing > 0 ? kWhite : kYellow;
    // The letter, mirrored on the back face.
    const double lu = facing > 0 ? u : -u;
    if (std::abs(lu) < 0.5 && std::abs(v) < 0.56) {
      const bool topBar = v < -0.38;
      const bool bottomBar = v > 0.38;
      // The stroke follows lu = -0.9 v, from the upper right to the lower left: at v -0.38 its
      // middle is at lu 0.34.
      const bool diagonal = std::abs(lu + v * 0.9) < 0.19;
      if (topBar || bottomBar || diagonal) return facing > 0 ? kLightRed : kRed;
    }
    return facing > 0 ? kYellow : kBrown;
  });
}

void Ripples(PixelCanvas& pixels, double cx, double cy, double phase, double gap,
             std::uint8_t colour, double maxRadius) {
  // Only the remainder of the phase counts, so the rings repeat once it has grown by one gap:
  // phase 8 with gap 6 starts at 2, then 8, 14. The gap must be above zero, as a negative one
  // would keep the loop running.
  for (double radius = std::fmod(phase, gap); radius <= maxRadius; radius += gap) {
    if (radius < 2) continue;
    pixels.Ring(cx, cy, radius - 1.4, radius, colour);
  }
}

void Meters(Canvas& canvas, int baseRow, const int* heights, int count, int barWidth, int gap) {
  const int width = count * barWidth + (count - 1) * gap;
  const int left = 1 + (kColumns - width) / 2;
  for (int bar = 0; bar < count; ++bar) {
    const int column = left + bar * (barWidth + gap);
    const int halves = heights[bar];
    for (int level = 0; 2 * level < halves; ++level) {
      const int row = baseRow - level;
      const std::uint8_t colour = level < 4 ? kLightGreen : (level < 7 ? kYellow : kLightRed);
      // An odd height ends in a half cell: 5 gives full cells at levels 0 and 1 and a lower half
      // at level 2.
      const bool half = 2 * level + 1 == halves;
      for (int i = 0; i < barWidth; ++i) {
        canvas.Put(column + i, row, half ? glyph::kLowerHalf : glyph::kFull, colour);
      }
    }
  }
}

void Tint(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t colour) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const Cell& cell = canvas.At(column, row);
      if (!cell.Blank() && cell.ch != ' ') canvas.Put(column, row, cell.ch, colour, cell.bg);
    }
  }
}

// A bright 14 becomes 6, then dark grey, then black, so three steps put out any colour.
std::uint8_t Dimmer(std::uint8_t colour) {
  if (colour == kDarkGrey) return kBlack;
  if (colour > kDarkGrey) return static_cast<std::uint8_t>(colour - 8);
  if (colour == kBlack) return kBlack;
  return kDarkGrey;
}

void Dim(Canvas& canvas, int steps) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      Cell cell = canvas.At(column, row);
      if (cell.Blank()) continue;
      for (int i = 0; i < steps; ++i) {
        cell.fg = Dimmer(cell.fg);
        // Dark grey cannot be a background, so the mask turns it to black: a dark background is
        // gone after one step, while the glyph on it may still be fading.
        cell.bg = cell.bg == kBlack ? kBlack : (Dimmer(cell.bg) & 7);
      }
      // A cell faded out completely becomes a space, so Tint passes over it and cannot bring its
      // glyph back.
      if (cell.fg == kBlack && cell.bg == kBlack) cell.ch = ' ';
      canvas.Put(column, row, cell.ch, cell.fg, cell.bg);
    }
  }
}

// The two leading spaces balance the space and spinner behind the text, so the words themselves
// sit in the middle. The spinner repeats every four frames.
void Caption(Canvas& canvas, std::string_view text, std::uint8_t colour, int frame) {
  static constexpr std::array<char, 4> kSpinner = {'|', '/', '-', '\\'};
  std::string line = "  " + std::string(text) + ' ' + kSpinner[frame % kSpinner.size()];
  canvas.Centred(kCaptionRow, line, colour);
}

}  // namespace artgen
