/*
 * Writes text as cells into the video buffer, whose cursor is the only one kept, so other users of
 * the buffer move the same cursor. Write takes runs of printable bytes in one step and hands the
 * four control bytes to WriteChar; both reach LineFeed, which scrolls the window at its bottom
 * row. The window's edges are kept 1-based and inclusive while the buffer counts from 0, hence the
 * many subtractions of 1.
 */
#include "terminal/console_emulator.h"

#include <algorithm>
#include <array>

#include "platform/local_screen.h"
#include "support/byte_scan.h"
#include "support/failures.h"

namespace nimb {

namespace {

constexpr int kFailureBadRow = 255;

bool IsConsoleControl(char c) {
  return c == '\a' || c == '\b' || c == '\r' || c == '\n';
}

constexpr std::array<bool, 256> kConsoleControls = [] {
  std::array<bool, 256> controls{};
  for (char c : {'\a', '\b', '\r', '\n'}) controls[static_cast<unsigned char>(c)] = true;
  return controls;
}();
const ByteScan kConsoleControlScan(kConsoleControls);

}  // namespace

void ConsoleEmulator::Write(std::string_view text) {
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next < end) {
    if (IsConsoleControl(*next)) {
      WriteChar(*next++);
      continue;
    }
    // A run of printable bytes goes straight into the row, up to the window's right edge.
    const int column = video_.CursorColumn();
    const int row = video_.CursorRow();
    // With the right edge at 80, the cursor in column 75 (0-based) and 10 bytes left, room is 5:
    // five cells are filled, the line wraps, and the next pass writes the rest.
    const std::size_t room =
        std::min(static_cast<std::size_t>(right_ - column), static_cast<std::size_t>(end - next));
    // The byte at next is printable, so with the cursor inside the window n is at least 1 and the
    // loop moves on.
    const std::size_t n = kConsoleControlScan.Find(std::string_view(next, room));
    video_.Put(column, row, std::string_view(next, n), TextAttr);
    next += n;
    // The wrap comes as soon as the last column is filled, not with the next byte: 80 characters
    // from column 0 followed by CR LF move down two rows.
    if (column + static_cast<int>(n) > right_ - 1) {
      video_.SetCursor(left_ - 1, row);
      LineFeed();
    } else {
      video_.SetCursor(column + static_cast<int>(n), row);
    }
  }
}

void ConsoleEmulator::WriteChar(char c) {
  const int column = video_.CursorColumn();
  const int row = video_.CursorRow();
  switch (c) {
    case '\a':
      screen_.Bell();
      return;
    case '\b':
      // Backspace only moves the cursor, and stops at the window's left edge; the cell keeps its
      // character.
      if (column > left_ - 1) video_.SetCursor(column - 1, row);
      return;
    case '\r':
      video_.SetCursor(left_ - 1, row);
      return;
    case '\n':
      LineFeed();
      return;
    default:
      WritePrintable(c);
  }
}

void ConsoleEmulator::LineFeed() {
  const int row = video_.CursorRow();
  // With the bottom at 25, row 24 is the last: the window's text moves up and the cursor stays.
  // The column is kept in either case; going to the left edge takes a CR.
  if (row + 1 > bottom_ - 1) {
    video_.ScrollUp(left_ - 1, top_ - 1, right_ - 1, bottom_ - 1, TextAttr);
  } else {
    video_.SetCursor(video_.CursorColumn(), row + 1);
  }
}

void ConsoleEmulator::SetWindow(int left, int top, int right, int bottom) {
  // A window that does not fit leaves the old one and the cursor as they were.
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom) {
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  video_.SetCursor(left_ - 1, top_ - 1);
}

void ConsoleEmulator::GotoXY(int column, int row) {
  const int x = left_ - 1 + column - 1;
  const int y = top_ - 1 + row - 1;
  if (column < 1 || row < 1 || x > right_ - 1 || y > bottom_ - 1) return;
  video_.SetCursor(x, y);
}

void ConsoleEmulator::WriteAt(std::uint8_t column, std::uint8_t row, std::string_view s,
                              SourcePlace where) {
  // The row is checked first, so a bad row fails even when the column alone would have made the
  // call do nothing.
  if (row >= kScreenRows) throw RuntimeFailure(kFailureBadRow, where);
  if (column >= kScreenColumns) return;
  const std::size_t room = static_cast<std::size_t>(kScreenColumns - column);
  s = s.substr(0, std::min(s.size(), room));
  for (std::size_t i = 0; i < s.size(); ++i) {
    video_.At(column + static_cast<int>(i), row) = Cell{static_cast<std::uint8_t>(s[i]), TextAttr};
  }
  video_.Touch();
}

void ConsoleEmulator::ClearWindow() {
  video_.Fill(left_ - 1, top_ - 1, right_ - 1, bottom_ - 1, Cell{' ', TextAttr});
  video_.SetCursor(left_ - 1, top_ - 1);
}

void ConsoleEmulator::ClearToEndOfLine() {
  const int row = video_.CursorRow();
  video_.Fill(video_.CursorColumn(), row, right_ - 1, row, Cell{' ', TextAttr});
}

void ConsoleEmulator::InsertLine() {
  // Only the rows from the cursor's down to the window's bottom move; the rows above and the
  // cursor stay.
  video_.ScrollDown(left_ - 1, video_.CursorRow(), right_ - 1, bottom_ - 1, TextAttr);
}

void ConsoleEmulator::DeleteLine() {
  video_.ScrollUp(left_ - 1, video_.CursorRow(), right_ - 1, bottom_ - 1, TextAttr);
}

}  // namespace nimb
