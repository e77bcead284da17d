/*
 * Draws the animation sets, each frame computed from its number alone, so nothing carries over and
 * any frame can be drawn by itself. Most sets compose their shapes on a PixelCanvas, transfer it
 * with Into, and then put text on the canvas; the level meters draw on the canvas directly. The
 * caption comes last in every set, after any dimming, so it keeps its full colour. FrameSets ties
 * the drawing functions to their set numbers and frame counts. Several motions have periods
 * matched to those counts, so changing one means checking the other.
 */
#include "frame_sets.h"

#include <array>
#include <cmath>
#include <numbers>

#include "font.h"
#include "layout.h"
#include "pixels.h"
#include "scenes.h"

namespace artgen {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPhoneTop = 9;
// The sound waves are centred on this height, so it has to move along with the phone.
constexpr double kPhoneDialY = kPhoneTop + 14;

// The phone as it rings: the handset jumps on every other frame.
PhoneLook Ringing(int frame, double lift, double tilt) {
  PhoneLook look;
  // Even frames have the handset up and tilted; odd frames put it down and lean it half as far the
  // other way, for example 0.06 and then -0.03.
  look.lift = frame % 2 == 0 ? lift : 0;
  look.tilt = frame % 2 == 0 ? tilt : -tilt / 2;
  return look;
}

// ---- set 10: the phone comes out of the dark and starts to ring ----
void IncomingCall(Canvas& canvas, int frame) {
  PixelCanvas pixels;
  constexpr int kFadeFrames = 3;
  if (frame <= kFadeFrames) {
    Phone(pixels, kCentreX, kPhoneTop, {});
    pixels.Into(canvas);
    // Frames 1, 2 and 3 pass 2, 1 and 0 to Dim, so the third already shows the phone undimmed. Dim
    // works on the canvas, so the pixels must be there first.
    Dim(canvas, kFadeFrames - frame);
  } else {
    Phone(pixels, kCentreX, kPhoneTop, Ringing(frame, 2, 0.06));
    Waves waves;
    // The waves build up one at a time: one on frame 4, two on frame 5, three from frame 6 on.
    waves.count = std::min(frame - kFadeFrames, 3);
    waves.nearest = 17 + (frame % 2) * 1.5;
    SoundWaves(pixels, kCentreX, kPhoneDialY, waves);
    pixels.Into(canvas);
  }
  Caption(canvas, "cALLING tHE sYSOP", kLightCyan, frame);
}

// ---- set 9: ringing, RING! on alternate sides ----
void Ring(Canvas& canvas, int frame) {
  PixelCanvas pixels;
  Phone(pixels, kCentreX, kPhoneTop, Ringing(frame, 3, 0.1));
  Waves waves;
  // The distance cycles through 17, 18.5 and 20 over three frames while the handset alternates
  // over two, so the two together repeat only after six frames.
  waves.nearest = 17 + (frame % 3) * 1.5;
  waves.colour = frame % 2 == 0 ? kWhite : kYellow;
  SoundWaves(pixels, kCentreX, kPhoneDialY, waves);
  pixels.Into(canvas);
  // The word changes sides every two frames: left on frame 1, right on 2 and 3, left again on 4
  // and 5.
  if (frame % 4 < 2) {
    canvas.Text(8, 4, "rING!", kYellow);
  } else {
    canvas.Text(67, 4, "rING!", kYellow);
  }
  Caption(canvas, "tHE sYSOP'S pHONE iS rINGING", kLightCyan, frame);
}

// ---- set 8: SYSOP slides in from the right and flashes ----
void SysopBanner(Canvas& canvas, int frame) {
  constexpr std::string_view kWord = "SYSOP";
  constexpr FontScale kScale{2, 2};
  constexpr int kSlideFrames = 6;
  const int width = TextWidth(kWord, kScale);
  const int resting = (PixelCanvas::kWidth - width) / 2;
  // Capped at 1 so that the word stays at its resting place after frame 6 instead of sliding on to
  // the left.
  const double progress = std::min(1.0, static_cast<double>(frame) / kSlideFrames);
  // The cube makes the word slow down as it arrives: on frame 3, half way in time, only an eighth
  // of the distance is left.
  const double x = resting + (PixelCanvas::kWidth - resting) * std::pow(1 - progress, 3);
  static constexpr std::array<std::uint8_t, 6> kFlash = {kWhite,        kYellow,    kLightRed,
                                                         kLightMagenta, kLightCyan, kYellow};
  // The word stays yellow while it slides. Frames 7 to 12 then go through the flash colours once,
  // starting at index 1 and ending on white at index 0.
  const std::uint8_t colour =
      frame <= kSlideFrames ? std::uint8_t{kYellow} : kFlash[frame % kFlash.size()];
  PixelCanvas pixels;
  BigText(pixels, static_cast<int>(std::lround(x)), 8, kWord, colour, kScale);
  pixels.Into(canvas);
  if (frame > kSlideFrames) canvas.Centred(15, "yOU hAVE a cALLER oN tHE lINE", kWhite);
  if (frame > kSlideFrames + 2) canvas.Centred(17, "wHO wANTS tO cHAT wITH yOU", kGrey);
  Caption(canvas, "a cALLER wANTS tO cHAT", kLightCyan, frame);
}

// ---- set 7: a bell swinging, the strokes at each end of the swing ----
void SwingingBell(Canvas& canvas, int frame) {
  // Starts upright on frame 1 and takes 6.5 frames per swing, so the set's 13 frames make exactly
  // two swings and the last leads back into the first.
  const double angle = 0.42 * std::sin(2 * kPi * (frame - 1) / 6.5);
  PixelCanvas pixels;
  Bell(pixels, kCentreX, 3, angle, kYellow, kWhite);
  // True only near the ends of the swing: frame 3 has an angle of about 0.39 and gets strokes,
  // frame 4 about 0.10 and gets none.
  if (std::abs(angle) > 0.3) {
    Waves waves;
    waves.nearest = 19;
    waves.count = 2;
    waves.spread = 0.45;
    SoundWaves(pixels, kCentreX, 22, waves);
  }
  pixels.Into(canvas);
  Caption(canvas, "dING dONG, sYSOP", kLightCyan, frame);
}

// ---- set 6: rings going out from a pulsing centre ----
void RipplesOut(Canvas& canvas, int frame) {
  static constexpr std::array<std::uint8_t, 4> kColours = {kLightCyan, kLightBlue, kLightMagenta,
                                                           kLightBlue};
  PixelCanvas pixels;
  Ripples(pixels, kCentreX, 20, frame * 2.0, 8, kColours[frame % kColours.size()], 30);
  // Drawn after the rings so that it lies on top; its radius alternates between 2.5 and 3.5.
  pixels.Disc(kCentreX, 20, 2.5 + (frame % 2), kWhite);
  pixels.Into(canvas);
  Caption(canvas, "sTILL rINGING", kLightCyan, frame);
}

// ---- set 5: the letters of PAGE! bounce one after another ----
void BouncingPage(Canvas& canvas, int frame) {
  constexpr std::string_view kWord = "PAGE!";
  constexpr FontScale kScale{2, 2};
  constexpr int kFloor = 34;  // pixel row the letters land on
  const int width = TextWidth(kWord, kScale);
  const int left = (PixelCanvas::kWidth - width) / 2;
  PixelCanvas pixels;
  for (int i = 0; i < static_cast<int>(kWord.size()); ++i) {
    // The absolute value turns the sine into bounces of 6.5 frames, two in the set's 13 frames.
    // The offset of 0.55 per letter makes them follow one another.
    const double height = std::abs(std::sin(kPi * (frame - 1) / 6.5 + i * 0.55)) * 12;
    // A letter is 7 * 2 = 14 pixels high, so it rests with its top at 34 - 14 = 20 and rises to 8
    // at the peak.
    const int top = kFloor - kGlyphHeight * kScale.y - static_cast<int>(std::lround(height));
    // Twelve pixels are the six font columns of a letter and its gap at scale 2, so the single
    // letters line up as the whole word would.
    BigText(pixels, left + i * 12, top, kWord.substr(i, 1), kYellow, kScale);
  }
  pixels.Into(canvas);
  // Canvas columns count from 1, hence the shift by one to put the floor under the letters.
  for (int column = left + 1; column <= left + width; ++column) {
    canvas.Put(column, 18, glyph::kUpperHalf, kDarkGrey);
  }
  Caption(canvas, "pLEASE hOLD tHE lINE", kLightCyan, frame);
}

// ---- set 4: level meters ----
void VolumeMeters(Canvas& canvas, int frame) {
  constexpr int kBars = 12;
  std::array<int, kBars> heights{};
  for (int bar = 0; bar < kBars; ++bar) {
    // The two sines add up to between -2 and 2, so the heights would run from -2 to 24; the clamp
    // below keeps every bar at 1 or more.
    const double wave = std::sin(frame * 0.9 + bar * 0.7) + std::sin(frame * 1.7 - bar * 1.3);
    heights[bar] = std::clamp(static_cast<int>(std::lround(11 + wave * 6.5)), 1, 30);
  }
  Meters(canvas, 18, heights.data(), kBars, 3, 2);
  Caption(canvas, "tURNING uP tHE vOLUME", kLightCyan, frame);
}

// ---- set 3: a coin spinning ----
void SpinningCoin(Canvas& canvas, int frame) {
  PixelCanvas pixels;
  // Twelve frames of a sixth of pi each make one full turn, so the set closes on itself.
  Coin(pixels, kCentreX, 20, 15, (frame - 1) * kPi / 6);
  pixels.Into(canvas);
  Caption(canvas, "hELLO? aNYBODY tHERE?", kLightCyan, frame);
}

// ---- set 2: the phone rings hard ----
void RingingHard(Canvas& canvas, int frame) {
  PixelCanvas pixels;
  PhoneLook look = Ringing(frame, 3, 0.14);
  look.body = frame % 2 == 0 ? kYellow : kLightRed;
  // The phone shakes one pixel to either side of the centre, while the waves below stay put.
  Phone(pixels, kCentreX + (frame % 2 == 0 ? 1 : -1), kPhoneTop, look);
  Waves waves;
  waves.nearest = 17 + (frame % 3) * 1.5;
  waves.colour = frame % 2 == 0 ? kWhite : kYellow;
  SoundWaves(pixels, kCentreX, kPhoneDialY, waves);
  pixels.Into(canvas);
  Caption(canvas, "lAST cALL fOR tHE sYSOP", kLightCyan, frame);
}

// ---- set 1: CHAT? over a display that the pager switches off before the finale ----
void ChatQuestion(Canvas& canvas, int frame) {
  static constexpr std::array<std::uint8_t, 4> kColours = {kLightGreen, kLightCyan, kWhite,
                                                           kLightCyan};
  PixelCanvas pixels;
  constexpr std::string_view kWord = "CHAT?";
  constexpr FontScale kScale{2, 2};
  BigText(pixels, (PixelCanvas::kWidth - TextWidth(kWord, kScale)) / 2, 5, kWord,
          kColours[frame % kColours.size()], kScale);
  pixels.Into(canvas);
  const int right = kFinalBlankColumn + kFinalBlankWidth - 1;
  for (int column = kFinalBlankColumn; column <= right; ++column) {
    // Half blocks on the top and bottom rows give the display thin edges around the solid bar in
    // the middle.
    canvas.Put(column, kFinalBlankTop, glyph::kLowerHalf, kCyan);
    canvas.Put(column, kFinalBlankBottom, glyph::kUpperHalf, kCyan);
  }
  canvas.Fill(kFinalBlankColumn, kFinalBlankTop + 1, right, kFinalBlankTop + 1,
              Cell{' ', kBlack, kCyan});
  // The words blink, showing on odd frames. They come after the fill, which would erase them, and
  // repeat its cyan because writing a character replaces the cell's background too.
  if (frame % 2 == 1) {
    canvas.Text(kFinalBlankColumn + 3, kFinalBlankTop + 1, "sYSOP wANTED", kBlack, kCyan);
  }
  Caption(canvas, "wAITING fOR aN aNSWER", kLightCyan, frame);
}

// ---- set 15: a burst of light, then the name drops in and its letters light up in turn ----
void Burst(PixelCanvas& pixels, int frame) {
  static constexpr std::array<std::uint8_t, 4> kAges = {kWhite, kYellow, kLightRed, kRed};
  const double reach = frame * 4.0;
  for (int ray = 0; ray < 16; ++ray) {
    const double angle = ray * kPi / 8 + 0.2;
    for (int segment = 0; segment < 4; ++segment) {
      // The burst travels 4 pixels a frame with up to four segments behind its front, white
      // outermost and red innermost. On frame 1 only the white one, from 0 to 4, exists; the
      // others would start before the centre and are skipped. By frame 10 they cover 24 to 40.
      const double from = reach - (segment + 1) * 4;
      if (from < 0) continue;
      const double to = from + 4;
      // The vertical part is scaled by 0.8, which flattens the circle of rays slightly.
      pixels.Line(kCentreX + std::cos(angle) * from, 20 + std::sin(angle) * from * 0.8,
                  kCentreX + std::cos(angle) * to, 20 + std::sin(angle) * to * 0.8, kAges[segment]);
    }
  }
}

// Stars that twinkle round the name: each shows in its own turn.
void Stars(Canvas& canvas, int frame) {
  struct Star {
    int column, row, phase;
  };
  static constexpr std::array<Star, 10> kStars = {{{6, 3, 0},
                                                   {17, 14, 2},
                                                   {25, 2, 4},
                                                   {52, 3, 1},
                                                   {63, 15, 3},
                                                   {73, 5, 5},
                                                   {9, 10, 3},
                                                   {70, 11, 0},
                                                   {34, 16, 5},
                                                   {45, 2, 2}}};
  for (const Star& star : kStars) {
    // A star is visible for three frames and then dark for three, with the phase shifting its
    // turn: a star of phase 2 appears as a white plus on frame 4.
    const int age = (frame + star.phase) % 6;
    if (age == 0) canvas.Put(star.column, star.row, '+', kWhite);
    if (age == 1) canvas.Put(star.column, star.row, '*', kYellow);
    if (age == 2) canvas.Put(star.column, star.row, glyph::kDot, kDarkGrey);
  }
}

// Runs in three stages: the burst on frames 1 to 10, the falling name on 11 to 18, and the landed
// name with its extras from frame 19 on.
void GrandFinale(Canvas& canvas, int frame) {
  constexpr int kBurstFrames = 10;
  constexpr int kDropFrames = 8;
  constexpr std::string_view kName = "ZOMBREL";
  constexpr FontScale kScale{1.5, 2};
  constexpr int kRestingY = 6;
  PixelCanvas pixels;
  if (frame <= kBurstFrames) {
    Burst(pixels, frame);
    pixels.Into(canvas);
    Caption(canvas, "tHE pAGE iS aLMOST oVER", kLightCyan, frame);
    return;
  }
  const int width = TextWidth(kName, kScale);
  const int x = (PixelCanvas::kWidth - width) / 2;
  // Zero or less while the name is falling; 1 on frame 19, the first after the drop.
  const int landed = frame - kBurstFrames - kDropFrames;
  int y = kRestingY;
  if (landed <= 0) {
    // Falls from above the picture and bounces once before it rests.
    const double t = static_cast<double>(frame - kBurstFrames) / kDropFrames;
    // The cosine is zero at a third of the drop and at its end, the two moments the name touches
    // its resting row; the factor (1 - t) makes the bounce lower than the fall. Frame 11 has t =
    // 1/8 and y = -10.
    y = static_cast<int>(std::lround(kRestingY - 22 * std::abs(std::cos(t * 1.5 * kPi)) * (1 - t)));
  }
  static constexpr std::array<std::uint8_t, 5> kLit = {kWhite, kYellow, kLightRed, kLightMagenta,
                                                       kLightBlue};
  for (int i = 0; i < static_cast<int>(kName.size()); ++i) {
    // Once landed, a light runs through the letters, each a colour further on.
    const int step = landed > 0 ? (landed + 7 - i) % 7 : 1;
    const std::uint8_t colour =
        step < static_cast<int>(kLit.size()) ? kLit[step] : std::uint8_t{kYellow};
    // Six columns at scale 1.5 are exactly 9 pixels, so letters drawn singly keep the spacing of
    // the whole word.
    const int left = x + static_cast<int>(std::lround(i * 6 * kScale.x));
    BigText(pixels, left, y, kName.substr(i, 1), colour, kScale);
  }
  pixels.Into(canvas);
  if (landed > 0) {
    canvas.Centred(15, "-=  p a g e r  =-", kLightCyan);
    Stars(canvas, frame);
  }
  if (landed > 4) canvas.Centred(18, "sORRY tO kEEP yOU wAITING", kGrey);
  Caption(canvas, "tHE pAGE iS aLMOST oVER", kLightCyan, frame);
}

// ---- set 16: the handset goes down and the phone fades away ----
void HangUp(Canvas& canvas, int frame) {
  PixelCanvas pixels;
  PhoneLook look;
  // The handset comes down over frames 1 to 4, with lifts of 3, 2, 1 and 0.
  look.lift = std::max(0, 4 - frame);
  Phone(pixels, kCentreX, kPhoneTop, look);
  if (frame <= 4) {
    Waves waves;
    // The waves die out as the handset lands: four on frame 1, one on frame 4, their nearest
    // distance growing from 19 to 25.
    waves.count = 5 - frame;
    waves.nearest = 17 + frame * 2;
    waves.colour = kDarkGrey;
    SoundWaves(pixels, kCentreX, kPhoneDialY, waves);
  }
  pixels.Into(canvas);
  // The integer division deepens the fade every second frame: 1 on frames 9 and 10, 2 on 11 and
  // 12, up to 4 on frame 15. The click text follows, so it isn't dimmed and switches to dark grey
  // by itself.
  if (frame > 8) Dim(canvas, (frame - 7) / 2);
  if (frame >= 5) canvas.Centred(19, "*cLICK*", frame < 9 ? kWhite : kDarkGrey);
  Caption(canvas, "nOBODY pICKED uP", kLightCyan, frame);
}

// ---- set 17: the spinning coin, closed in by a ring ----
void IrisClose(Canvas& canvas, int frame) {
  PixelCanvas pixels;
  // Falls from 1 on frame 1 to 0 on frame 15, taking the ring's radius from 40 down to 2. The 14
  // is the set's frame count less one.
  const double left = 1.0 - static_cast<double>(frame - 1) / 14;
  const double radius = 2 + 38 * left;
  pixels.Ring(kCentreX, 20, radius, radius + 2.5, kLightBlue);
  // The coin keeps its radius of 15 until frame 10, when the ring gets close, and then shrinks to
  // stay 1.5 inside it. On frame 15 only 0.5 would be left, so no coin is drawn.
  const double coin = std::min(15.0, radius - 1.5);
  if (coin >= 1.5) Coin(pixels, kCentreX, 20, coin, frame * kPi / 5);
  pixels.Into(canvas);
  Caption(canvas, "tHAT wAS tHE pAGE", kLightCyan, frame);
}

}  // namespace

std::vector<FrameSet> FrameSets() {
  // AllArt takes the sets in this order and passes frame numbers from 1 up to the count given
  // here.
  return {
      {10, 15, false, IncomingCall}, {9, 13, false, Ring},         {8, 12, false, SysopBanner},
      {7, 13, false, SwingingBell},  {6, 12, false, RipplesOut},   {5, 13, false, BouncingPage},
      {4, 14, false, VolumeMeters},  {3, 12, false, SpinningCoin}, {2, 13, false, RingingHard},
      {1, 11, false, ChatQuestion},  {15, 40, true, GrandFinale},  {16, 15, true, HangUp},
      {17, 15, true, IrisClose},
  };
}

}  // namespace artgen
