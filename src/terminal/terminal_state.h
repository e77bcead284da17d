// What the screen-control operations and the local interpreters share about the caller's
// terminal and the local screen.
#pragma once

#include <cstdint>

namespace nimb {

inline constexpr std::uint8_t kNoStatusLine = 10;

struct TerminalState {
  // The attribute the caller's terminal is known to show.
  std::uint8_t SentAttr = 0x07;
  // The local AVATAR insert mode (^V^I); every other AVATAR command ends it.
  bool AvatarInsertMode = false;
  // Status-line page; kNoStatusLine means the whole screen is the window, else rows 24-25
  // belong to the status line. (The caller's record keeps the page for the board.)
  std::uint8_t StatusLineMode = kNoStatusLine;

  // The last row output may use: 25, or 23 while a status line is shown.
  int LastRow() const { return StatusLineMode == kNoStatusLine ? 25 : 23; }
};

// PC colour number to ANSI colour number.
inline constexpr std::uint8_t kAnsiColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace nimb
