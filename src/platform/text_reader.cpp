/*
 * Reads text a character at a time through a buffer, with bounds on the file's size and on a
 * line's length. Fill keeps the buffer stocked, Peek checks the line bound, and Get consumes and
 * counts. Passing a bound looks like the end of the file to callers, with the reason kept aside.
 */
#include "platform/text_reader.h"

#include <algorithm>

namespace nimb {

std::string ReadBoundText(ReadBound bound) {
  switch (bound) {
    case ReadBound::kFileSize:
      return "is longer than " + std::to_string(kTextFileBound) +
             " bytes: the door read it only so far, as if it ended there";
    case ReadBound::kLineLength:
      return "has a line longer than " + std::to_string(kTextLineBound) +
             " bytes: the door read it only so far, as if it ended there";
    case ReadBound::kNone:
      break;
  }
  return {};
}

void TextReader::Stop(ReadBound bound) {
  bounded_ = bound;
  ended_ = true;
  // Emptying the buffer matters: Fill looks there before it looks at ended_, and would go on
  // serving characters.
  position_ = length_ = 0;
}

bool TextReader::Fill() {
  if (position_ < length_) return true;
  if (ended_) return false;
  if (taken_ >= fileBound_) {
    // At the bound exactly the file may also have ended: only a byte behind it counts.
    char behind = 0;
    if (file_.Read(&behind, 1) > 0) {
      Stop(ReadBound::kFileSize);
    } else {
      ended_ = true;
    }
    return false;
  }
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer_, fileBound_ - taken_));
  const long got = file_.Read(buffer_, wanted);
  if (got < 0) failed_ = true;
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  position_ = 0;
  length_ = static_cast<std::size_t>(got);
  taken_ += length_;
  return true;
}

std::optional<char> TextReader::Peek() {
  if (!Fill()) return std::nullopt;
  const char c = buffer_[position_];
  // A line of exactly the bound passes, because its line break is exempt; one more ordinary
  // character stops the reader.
  if (lineLength_ >= lineBound_ && c != '\r' && c != '\n') {
    Stop(ReadBound::kLineLength);
    return std::nullopt;
  }
  return c;
}

std::optional<char> TextReader::Get() {
  const std::optional<char> next = Peek();
  if (!next) return std::nullopt;
  const char c = buffer_[position_++];
  // CR LF counts as one line: the CR counts, and the LF after it does not.
  if (c == '\r' || (c == '\n' && !afterCr_)) ++line_;
  lineLength_ = c == '\r' || c == '\n' ? 0 : lineLength_ + 1;
  afterCr_ = c == '\r';
  return c;
}

ShortStr TextReader::ReadLine(std::size_t capacity) {
  ShortStr line = ShortStr::WithCapacity(capacity);
  while (auto c = Get()) {
    if (*c == '\n') break;
    if (*c == '\r') {
      if (Peek() == '\n') Get();
      break;
    }
    line.push_back(*c);
  }
  return line;
}

void TextReader::SkipLine() {
  // The line is consumed to its break whatever the capacity, so zero is enough.
  ReadLine(0);
}

}  // namespace nimb
