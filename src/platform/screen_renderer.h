// Frames of the video buffer as terminal output: CP437 glyphs in UTF-8, the PC attribute as SGR,
// only the cells that changed since the last drawn frame. No I/O; the presenter writes the bytes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "support/video_buffer.h"

namespace nimb {

// SGR of a PC attribute, always complete: 0 (so blink and the terminal's own colours are off),
// the foreground 30-37 or, with bit 3, the bright 90-97, the background 40-47 from bits 4-6, and
// 5 for blink (bit 7).
std::string AttributeSgr(std::uint8_t attribute);

class ScreenRenderer {
 public:
  // Bytes that bring the terminal from the last drawn frame to `buffer`: everything on the first
  // frame and after Invalidate, otherwise the changed cells and the cursor; empty when the
  // terminal already shows the buffer.
  std::string Render(const VideoBuffer& buffer);
  // The last drawn frame again, in full (after the terminal was given to another program);
  // empty before the first frame.
  std::string Redraw();
  // Forgets what the terminal shows; the next frame is drawn in full.
  void Invalidate();
  // The part of the 80 x 25 screen that the terminal can show (clamped to 1..80 x 1..25). Cells
  // outside it are never written, so a small terminal does not pile them into its last line.
  void SetVisibleSize(int columns, int rows);

 private:
  struct Frame {
    std::array<Cell, kScreenColumns * kScreenRows> cells;
    int cursorColumn = 0;
    int cursorRow = 0;
  };

  std::string Draw(const Frame& next, bool full);
  void MoveTo(std::string& out, int column, int row);

  std::optional<Frame> shown_;
  bool valid_ = false;
  int visibleColumns_ = kScreenColumns;
  int visibleRows_ = kScreenRows;
  // What the terminal is known to be at: the colours last set and the cursor (column, row).
  std::optional<std::uint8_t> pen_;
  std::optional<std::pair<int, int>> at_;
};

// Holds ordinary frames back to about 30 a second; urgent ones always pass.
class FramePacer {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kInterval{33};

  bool Due(TimePoint now, bool urgent) const {
    return urgent || !last_ || now - *last_ >= kInterval;
  }
  void Drawn(TimePoint now) { last_ = now; }

 private:
  std::optional<TimePoint> last_;
};

}  // namespace nimb
