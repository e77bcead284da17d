/*
 * Serves single bytes from a buffer that Fill reloads only once it is used up; line reading is
 * built on Peek and Get, which share one position.
 */
#include "platform/text_reader.h"

namespace nimb {

bool TextReader::Fill() {
  if (position_ < length_) return true;
  if (ended_) return false;
  const long got = file_.Read(buffer_, sizeof buffer_);
  if (got < 0) failed_ = true;
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  position_ = 0;
  length_ = static_cast<std::size_t>(got);
  return true;
}

std::optional<char> TextReader::Peek() {
  if (!Fill()) return std::nullopt;
  return buffer_[position_];
}

std::optional<char> TextReader::Get() {
  if (!Fill()) return std::nullopt;
  const char c = buffer_[position_++];
  // CR LF counts once: the CR adds the line and the LF after it adds nothing.
  if (c == '\r' || (c == '\n' && !afterCr_)) ++line_;
  afterCr_ = c == '\r';
  return c;
}

ShortStr TextReader::ReadLine(std::size_t capacity) {
  ShortStr line = ShortStr::WithCapacity(capacity);
  while (auto c = Get()) {
    if (*c == '\n') break;
    if (*c == '\r') {
      // Peek refills when needed, so a CR LF split across two buffers is still taken as one line
      // end.
      if (Peek() == '\n') Get();
      break;
    }
    line.push_back(*c);
  }
  return line;
}

void TextReader::SkipLine() {
  ReadLine(0);
}

}  // namespace nimb
