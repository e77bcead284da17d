#include "platform/screen_renderer.h"

#include <algorithm>
#include <string_view>

#include "support/cp437.h"

namespace nimb {

namespace {

// DECAWM off while cells are drawn, so writing the last column never wraps or scrolls the
// terminal (which may be exactly 80 x 25), and back on at the end of the frame.
constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";

}  // namespace

std::string AttributeSgr(std::uint8_t attribute) {
  std::string sgr = "\x1b[0;";
  sgr += std::to_string((attribute & 0x08 ? 90 : 30) + kAnsiColourOrder[attribute & 0x07]);
  sgr += ';';
  sgr += std::to_string(40 + kAnsiColourOrder[(attribute >> 4) & 0x07]);
  if (attribute & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

std::string ScreenRenderer::Render(const VideoBuffer& buffer) {
  // The cells are compared, not the buffer's generation: a write through At() does not count.
  Frame next;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      next.cells[row * kScreenColumns + column] = buffer.At(column, row);
    }
  }
  next.cursorColumn = buffer.CursorColumn();
  next.cursorRow = buffer.CursorRow();
  return Draw(next, !valid_ || !shown_);
}

std::string ScreenRenderer::Redraw() {
  if (!shown_) return {};
  const Frame last = *shown_;
  return Draw(last, true);
}

void ScreenRenderer::Invalidate() {
  valid_ = false;
}

void ScreenRenderer::SetVisibleSize(int columns, int rows) {
  columns = std::clamp(columns, 1, kScreenColumns);
  rows = std::clamp(rows, 1, kScreenRows);
  if (columns == visibleColumns_ && rows == visibleRows_) return;
  visibleColumns_ = columns;
  visibleRows_ = rows;
  valid_ = false;
}

std::string ScreenRenderer::Draw(const Frame& next, bool full) {
  std::string out;
  bool drawing = false;
  auto begin = [&] {
    if (!drawing) out += kAutowrapOff;
    drawing = true;
  };
  if (full) {
    // SGR 0 first, so ED clears to the terminal's own background beyond the 80 x 25 cells.
    begin();
    out += "\x1b[0m\x1b[2J";
    pen_.reset();
    at_.reset();
  }
  for (int row = 0; row < visibleRows_; ++row) {
    for (int column = 0; column < visibleColumns_; ++column) {
      const int index = row * kScreenColumns + column;
      const Cell& cell = next.cells[index];
      if (!full && cell == shown_->cells[index]) continue;
      begin();
      if (at_ != std::pair{column, row}) MoveTo(out, column, row);
      if (pen_ != cell.attribute) {
        out += AttributeSgr(cell.attribute);
        pen_ = cell.attribute;
      }
      const char16_t glyph = kCp437Glyphs[cell.character];
      AppendUtf8(out, glyph == 0 ? U' ' : glyph);
      // In the terminal's last column the cursor stays put without autowrap; count it unknown.
      if (column + 1 < visibleColumns_) {
        at_ = std::pair{column + 1, row};
      } else {
        at_.reset();
      }
    }
  }
  if (drawing) out += kAutowrapOn;
  const int cursorColumn = std::clamp(next.cursorColumn, 0, visibleColumns_ - 1);
  const int cursorRow = std::clamp(next.cursorRow, 0, visibleRows_ - 1);
  if (at_ != std::pair{cursorColumn, cursorRow}) MoveTo(out, cursorColumn, cursorRow);
  shown_ = next;
  valid_ = true;
  return out;
}

void ScreenRenderer::MoveTo(std::string& out, int column, int row) {
  // CUP
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
  at_ = std::pair{column, row};
}

}  // namespace nimb
