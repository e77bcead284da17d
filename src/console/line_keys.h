// The sysop's hotkeys that act on the caller's line: ALT-G sends line noise, ALT-H hangs up,
// ALT-Q quits to the board.
#pragma once

#include <cstdint>

#include "console/hotkey_table.h"

namespace nimb {

class CommPort;
class Os;
class TextOutput;

inline constexpr int kLineNoiseLength = 51;

class LineKeys {
 public:
  // The noise is drawn from the machine's random numbers and written on both sides; the line
  // is lowered for a hang-up.
  struct Parts {
    Os& os;
    TextOutput& out;
    CommPort& port;
  };
  explicit LineKeys(const Parts& parts) : parts_(parts) {}

  // Puts the handlers of this class into the table.
  void Bind(HotkeyTable& table);

  void LineNoise();
  void HangUp();
  void Quit();

  // The byte values line noise never sends: the output device's commands, flow control and
  // the backtick.
  static bool DiscardedNoise(std::uint8_t value);

 private:
  Parts parts_;
};

}  // namespace nimb
