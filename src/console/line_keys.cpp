#include "console/line_keys.h"

#include <algorithm>
#include <iterator>

#include "platform/os.h"
#include "support/failures.h"
#include "support/scan_codes.h"
#include "support/short_str.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"

namespace nimb {

namespace {

constexpr std::uint32_t kNoiseRange = 255;  // values 0 to 254
constexpr std::uint32_t kNoiseRedraw = 32;  // above this a value is drawn again

constexpr std::uint8_t kDiscardedNoise[] = {1, 6, 11, 12, 17, 19, 22, 23, 24, 25, 26, 96};

}  // namespace

void LineKeys::Bind(HotkeyTable& table) {
  table[kScanAltG] = [this] { LineNoise(); };
  table[kScanAltH] = [this] { HangUp(); };
  table[kScanAltQ] = [this] { Quit(); };
}

bool LineKeys::DiscardedNoise(std::uint8_t value) {
  return std::find(std::begin(kDiscardedNoise), std::end(kDiscardedNoise), value) !=
         std::end(kDiscardedNoise);
}

void LineKeys::LineNoise() {
  Os& os = parts_.os;
  ShortStr noise;
  while (noise.size() < kLineNoiseLength) {
    std::uint32_t value = os.Random(kNoiseRange);
    if (value > kNoiseRedraw) value = os.Random(kNoiseRange);
    if (value > kNoiseRedraw) value = os.Random(kNoiseRange);
    const auto byte = static_cast<std::uint8_t>(value);
    if (!DiscardedNoise(byte)) noise.push_back(static_cast<char>(byte));
  }
  parts_.out.Write(noise.view());
}

void LineKeys::HangUp() {
  if (parts_.port.LocalMode) EndDoor(0);
  // The carrier watch finds the line gone at the next poll and ends the door.
  parts_.port.SetDtr(false);
}

void LineKeys::Quit() {
  EndDoor(0);
}

}  // namespace nimb
