#include "harness/caller_screen.h"

extern "C" {
#include <vterm.h>
}

#include "support/cp437.h"

namespace nimb::test {

CallerScreen::CallerScreen() : vterm_(vterm_new(kTerminalRows, kTerminalColumns)) {
  vterm_set_utf8(vterm_, 1);
  // Bold shows as the bright colour (At), not through libvterm's bold_highbright: that one
  // turns the colour itself bright, and ESC[22m then leaves it so.
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

CallerScreen::~CallerScreen() {
  vterm_free(vterm_);
}

void CallerScreen::Feed(std::string_view cp437) {
  // One character at a time as UTF-8: a piece never splits a character.
  std::string utf8;
  for (unsigned char byte : cp437) {
    utf8.clear();
    AppendUtf8(utf8, kCp437Text[byte]);
    vterm_input_write(vterm_, utf8.data(), utf8.size());
  }
}

void CallerScreen::FeedUtf8(std::string_view utf8) {
  vterm_input_write(vterm_, utf8.data(), utf8.size());
}

namespace {

// The ANSI index of a colour; libvterm's default colours are the fallback's (grey on black).
int ColourIndex(const VTermColor& colour, int fallback) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -1;
}

}  // namespace

ScreenCell CallerScreen::At(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  ScreenCell result;
  result.character = cell.chars[0] == 0 ? U' ' : cell.chars[0];
  result.foreground = ColourIndex(cell.fg, 7);
  result.background = ColourIndex(cell.bg, 0);
  if (cell.attrs.bold && result.foreground >= 0 && result.foreground < 8) result.foreground += 8;
  if (cell.attrs.reverse) std::swap(result.foreground, result.background);
  result.blink = cell.attrs.blink != 0;
  return result;
}

int CallerScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col;
}

int CallerScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row;
}

std::string CallerScreen::RowText(int row) const {
  std::string text;
  for (int column = 0; column < kTerminalColumns; ++column) {
    AppendUtf8(text, At(column, row).character);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

ScreenRows CallerScreen::Rows() const {
  ScreenRows rows;
  for (int row = 0; row < kTerminalRows; ++row) rows.push_back(RowText(row));
  return rows;
}

ScreenCells CallerScreen::Cells() const {
  ScreenCells cells;
  for (int row = 0; row < kTerminalRows; ++row) {
    for (int column = 0; column < kTerminalColumns; ++column) cells.push_back(At(column, row));
  }
  return cells;
}

}  // namespace nimb::test
