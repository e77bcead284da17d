#include "pager/sign_off.h"

#include <array>

#include "door/door.h"
#include "pager/pager_state.h"

namespace zombrel {

namespace {

constexpr std::uint8_t kDim = 8;
constexpr std::uint8_t kMid = 7;
constexpr std::uint8_t kBright = 15;
constexpr std::uint16_t kWaveFrameMs = 60;
constexpr std::uint16_t kCreditsMs = 1000;

// One stretch of the wave's text in one colour.
struct WaveSegment {
  std::uint8_t colour;
  std::string_view text;
};

// Each frame writes from the start of the words; what it does not reach keeps the colours the
// frame before left, so the bright letter runs over them left to right.
using WaveFrame = std::array<WaveSegment, 4>;
constexpr std::array<WaveFrame, 12> kWave = {{
    {{{kDim, "PReSS eNTeR"}}},
    {{{kBright, "P"}, {kMid, "R"}}},
    {{{kMid, "P"}, {kBright, "R"}, {kMid, "e"}}},
    {{{kDim, "P"}, {kMid, "R"}, {kBright, "e"}, {kMid, "S"}}},
    {{{kDim, "PR"}, {kMid, "e"}, {kBright, "S"}, {kMid, "S"}}},
    {{{kDim, "PRe"}, {kBright, "S"}, {kMid, "S"}}},
    {{{kDim, "PReS"}, {kMid, "S "}, {kBright, "e"}, {kMid, "N"}}},
    {{{kDim, "PReSS "}, {kMid, "e"}, {kBright, "N"}, {kMid, "T"}}},
    {{{kDim, "PReSS e"}, {kMid, "N"}, {kBright, "T"}, {kMid, "e"}}},
    {{{kDim, "PReSS eN"}, {kMid, "T"}, {kBright, "e"}}},
    {{{kDim, "PReSS eNT"}, {kMid, "e"}, {kBright, "R"}}},
    {{{kDim, "PReSS eNTe"}, {kMid, "R"}}},
}};

}  // namespace

void SignOffScreens::ShowWaveFrame(std::size_t frame) {
  door_.Screen.MoveCursor(Low8(config_.PressEnterColumn), Low8(config_.PressEnterRow));
  for (const WaveSegment& segment : kWave[frame]) {
    if (segment.text.empty()) break;
    door_.Screen.SetForeground(segment.colour);
    door_.Out.Write(segment.text);
  }
}

void SignOffScreens::PressEnterWave() {
  for (;;) {
    for (std::size_t frame = 0; frame < kWave.size(); ++frame) {
      ShowWaveFrame(frame);
      door_.Keys.Pause(kWaveFrameMs);
      // The key is left for nobody: the credits end the door.
      if (door_.Keys.InputPoll()) SignOff();
    }
  }
}

void SignOffScreens::SignOff() {
  door_.Screen.ClearScreen();
  door_.Screen.SetForeground(kBright);
  door_.Out.WriteLine(kCreditsLine1);
  door_.Out.WriteLine(kCreditsLine2);
  door_.Keys.Pause(kCreditsMs);
  door_.Exit(0);
}

}  // namespace zombrel
