// One side's window of the split-screen chat: where it lies on the screen, its cursor and insert
// mode, and its text lines, each kept at exactly 79 characters. Text only: what the screens are
// sent is the split-screen chat's business.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace nimb {

inline constexpr int kChatLineWidth = 79;
// The last column a character is put in (0-based): the line's last position.
inline constexpr int kChatLastColumn = kChatLineWidth - 1;
inline constexpr int kChatWindowLines = 11;

class ChatWindow {
 public:
  // `top`: the bar is on screen row top + 1 and line k on row top + k + 2; the window scrolls
  // once top + Row passes `bottom`.
  ChatWindow(int top, int bottom);

  bool InsertOn = false;
  const int Top;
  const int Bottom;
  // The cursor: 0-based column, and line within the window.
  int Column = 0;
  int Row = 0;

  // The number of lines the window shows.
  int Height() const { return Bottom - Top + 1; }
  // The screen row (1-based) of line k.
  int ScreenRow(int line) const { return Top + line + 2; }
  bool PastBottom() const { return Top + Row > Bottom; }

  const std::string& Line(int k) const {
    return lines_[static_cast<std::size_t>(std::clamp(k, 0, kChatWindowLines - 1))];
  }
  // The cursor's line (Row kept inside the 11 lines).
  const std::string& Current() const;
  void SetCurrent(std::string_view text);

  // The character at `index` becomes c.
  void Put(int index, char c);
  // c goes in at `index`; the line's last character falls off.
  void Insert(int index, char c);
  // The character at `index` goes; a blank comes in at the end.
  void Delete(int index);
  // The line from `index` on, without trailing blanks.
  std::string RestFrom(int index) const;
  // Line k without trailing blanks.
  std::string TextOf(int line) const;
  // The length of the current line without trailing blanks.
  int TextLength() const;
  // Word wrap of the current line: when it holds a blank, the letters after its last blank are
  // taken off (the line padded with blanks again) and returned; otherwise nothing is taken.
  std::string TakeLastWord();
  // Lines n.. move up to 0..; the lines freed at the end are blank; Row moves with them.
  void ScrollUp(int n);

 private:
  std::string& CurrentLine();

  std::array<std::string, kChatWindowLines> lines_;
};

}  // namespace nimb
