/*
 * Stores the window's lines as fixed-width text and edits the one Row points at. Each edit leaves
 * a line at 79 characters, which is what lets the next edit index it without checking its length.
 * Lines and columns out of range are clamped, not refused.
 */
#include "chat/chat_window.h"

#include <algorithm>

namespace nimb {

namespace {

const std::string& Blanks() {
  static const std::string blanks(kChatLineWidth, ' ');
  return blanks;
}

// Column -1 becomes 0 and column 100 becomes 78.
std::size_t Index(int column) {
  return static_cast<std::size_t>(std::clamp(column, 0, kChatLastColumn));
}

}  // namespace

ChatWindow::ChatWindow(int top, int bottom) : Top(top), Bottom(bottom) {
  lines_.fill(Blanks());
}

std::string& ChatWindow::CurrentLine() {
  return lines_[static_cast<std::size_t>(std::clamp(Row, 0, kChatWindowLines - 1))];
}

const std::string& ChatWindow::Current() const {
  return lines_[static_cast<std::size_t>(std::clamp(Row, 0, kChatWindowLines - 1))];
}

void ChatWindow::SetCurrent(std::string_view text) {
  // Longer text is cut and shorter text padded, so the width holds either way.
  std::string& line = CurrentLine();
  line.assign(text.substr(0, kChatLineWidth));
  line.resize(kChatLineWidth, ' ');
}

void ChatWindow::Put(int index, char c) {
  CurrentLine()[Index(index)] = c;
}

void ChatWindow::Insert(int index, char c) {
  std::string& line = CurrentLine();
  line.insert(line.begin() + static_cast<std::ptrdiff_t>(Index(index)), c);
  line.pop_back();
}

void ChatWindow::Delete(int index) {
  std::string& line = CurrentLine();
  line.erase(Index(index), 1);
  line.push_back(' ');
}

// With "ab cd" in the line, index 3 gives "cd" and index 5 or more gives an empty string.
std::string ChatWindow::RestFrom(int index) const {
  const std::string& line = Current();
  const std::size_t end = line.find_last_not_of(' ');
  const std::size_t start = Index(index);
  if (end == std::string::npos || end < start) return {};
  return line.substr(start, end - start + 1);
}

std::string ChatWindow::TextOf(int line) const {
  const std::string& text = Line(line);
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

int ChatWindow::TextLength() const {
  const std::size_t end = Current().find_last_not_of(' ');
  return end == std::string::npos ? 0 : static_cast<int>(end + 1);
}

// If the last blank is at 73, the five letters at 74 to 78 are returned and blanked. With a blank
// at 78 the word is empty and the line stays as it is.
std::string ChatWindow::TakeLastWord() {
  std::string& line = CurrentLine();
  const std::size_t blank = line.find_last_of(' ');
  if (blank == std::string::npos) return {};
  std::string word = line.substr(blank + 1);
  line.replace(blank + 1, std::string::npos, word.size(), ' ');
  return word;
}

void ChatWindow::ScrollUp(int n) {
  n = std::clamp(n, 0, kChatWindowLines);
  std::move(lines_.begin() + n, lines_.end(), lines_.begin());
  std::fill(lines_.end() - n, lines_.end(), Blanks());
  Row -= n;
}

}  // namespace nimb
