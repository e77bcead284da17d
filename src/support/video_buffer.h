// The local text screen: 80 x 25 cells of character and attribute, and the cursor. Everything
// the sysop sees is drawn here first; the presenter turns changed cells into terminal output.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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
  VideoBuffer();

  // 0-based cell access; coordinates must be on the screen. The cells of a row lie next to
  // each other; rows need not.
  Cell& At(int column, int row) { return cells_[Index(column, row)]; }
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }

  // Fills a rectangle (0-based, inclusive corners).
  void Fill(int left, int top, int right, int bottom, Cell cell);
  // The characters of `text` in `attribute` from a cell on, within its row (the text must fit).
  void Put(int column, int row, std::string_view text, std::uint8_t attribute) {
    Cell* cells = &At(column, row);
    if (text.size() < kPutWideFrom) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        cells[i] = Cell{static_cast<std::uint8_t>(text[i]), attribute};
      }
    } else {
      PutWide(cells, text, attribute);
    }
    Touch();
  }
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
  static constexpr std::size_t kPutWideFrom = 8;
  static void PutWide(Cell* cells, std::string_view text, std::uint8_t attribute);
  int Index(int column, int row) const { return rowAt_[row] * kScreenColumns + column; }

  std::array<Cell, kScreenColumns * kScreenRows> cells_;
  // Where each row of the screen lies in cells_: a scroll across the whole width turns these
  // round instead of moving the cells.
  std::array<std::uint8_t, kScreenRows> rowAt_;
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace nimb
