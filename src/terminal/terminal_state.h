// What the screen-control operations and the local interpreters share about the caller's
// terminal and the local screen, and the status line's pages as these layers know them.
#pragma once

#include <cstdint>

namespace nimb {

// A page of the sysop's status line: 1 to 9, or kNoStatusLine for none (rows 24 and 25 then
// belong to the output). The caller's record keeps the page for the board.
using StatusPage = std::uint8_t;
inline constexpr StatusPage kNoStatusLine = 10;

// How long a notice shown over what it covers (the status rows, a bar of the split-screen chat)
// stays before that is drawn again.
inline constexpr std::uint32_t kNoticeMs = 2000;

// Whether a page that is already shown is drawn again.
enum class StatusRedraw { IfChanged, Forced };

// The status line as the layers below the sysop's console reach it.
class StatusLineControl {
 public:
  // Shows `page` (kNoStatusLine removes the status line).
  virtual void SetStatusLine(StatusPage page, StatusRedraw redraw = StatusRedraw::IfChanged) = 0;

 protected:
  ~StatusLineControl() = default;
};

struct TerminalState {
  // The attribute the caller's terminal is known to show.
  std::uint8_t SentAttr = 0x07;
  // The local AVATAR insert mode (^V^I); every other AVATAR command ends it.
  bool AvatarInsertMode = false;
  // The status-line page shown.
  StatusPage StatusLineMode = kNoStatusLine;

  // The last row output may use: 25, or 23 while a status line is shown.
  int LastRow() const { return StatusLineMode == kNoStatusLine ? 25 : 23; }
};

}  // namespace nimb
