// The local text screen: 80 x 25 cells of character and attribute, and the cursor. Everything
// the sysop sees is drawn here first; the presenter turns changed cells into terminal output.
#pragma once

#include <array>
#include <cstdint>

namespace nimb {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey) to
// ANSI colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white).
// The table is its own inverse: it also takes an ANSI number to the PC's.
inline constexpr std::uint8_t kAnsiColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class VideoBuffer {
 public:
  VideoBuffer() { Fill(0, 0, kScreenColumns - 1, kScreenRows - 1, Cell{}); }

  // 0-based cell access; coordinates must be on the screen.
  Cell& At(int column, int row) { return cells_[Index(column, row)]; }
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }

  // Fills a rectangle (0-based, inclusive corners).
  void Fill(int left, int top, int right, int bottom, Cell cell);
  // Moves rows top+1..bottom of the rectangle up one row and blanks the last one.
  void ScrollUp(int left, int top, int right, int bottom, std::uint8_t attribute);
  // Moves rows top..bottom-1 down one row and blanks the first one.
  void ScrollDown(int left, int top, int right, int bottom, std::uint8_t attribute);

  // Cursor, 0-based.
  int CursorColumn() const { return cursorColumn_; }
  int CursorRow() const { return cursorRow_; }
  void SetCursor(int column, int row) {
    cursorColumn_ = column;
    cursorRow_ = row;
  }

  // Counts every change, so a presenter can tell whether anything is new.
  std::uint64_t Generation() const { return generation_; }
  void Touch() { ++generation_; }

 private:
  static int Index(int column, int row) { return row * kScreenColumns + column; }

  std::array<Cell, kScreenColumns * kScreenRows> cells_;
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace nimb
