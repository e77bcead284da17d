// The caller's screen: a real terminal emulator (libvterm) of 80 x 25 fed with what the door
// sent. libvterm knows no CP437, so the stream is converted to UTF-8 first (escape sequences
// untouched) and fed in pieces that never split a character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace nimb::test {

struct CallerCell {
  char32_t character = ' ';
  int foreground = 7;  // ANSI colour index 0-15 (bright colours 8-15)
  int background = 0;  // ANSI colour index 0-7
  bool blink = false;
};

class CallerScreen {
 public:
  CallerScreen();
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  // Feeds CP437 bytes as the caller's terminal receives them.
  void Feed(std::string_view cp437);
  // 0-based cell.
  CallerCell At(int column, int row) const;
  int CursorColumn() const;
  int CursorRow() const;
  // A row's characters as UTF-8, trailing blanks removed (for messages).
  std::string RowText(int row) const;

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
};

}  // namespace nimb::test
