// The caller's screen: a real terminal emulator (libvterm) of 80 x 25 fed with what the door
// sent. libvterm knows no CP437, so the stream is converted to UTF-8 first (escape sequences
// untouched) and fed in pieces that never split a character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "harness/screen_rows.h"

struct VTerm;
struct VTermScreen;

namespace nimb::test {

class CallerScreen {
 public:
  CallerScreen();
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  // Feeds CP437 bytes as the caller's terminal receives them.
  void Feed(std::string_view cp437);
  // Feeds UTF-8 as it is, for a test that draws on the caller's terminal itself.
  void FeedUtf8(std::string_view utf8);

  // 0-based cell.
  ScreenCell At(int column, int row) const;
  int CursorColumn() const;
  int CursorRow() const;
  // A row's characters as UTF-8, trailing blanks removed.
  std::string RowText(int row) const;
  ScreenRows Rows() const;
  ScreenCells Cells() const;

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
};

}  // namespace nimb::test
