// Reads a text file of CP437 lines ended by CR LF or LF alone, as the board's text files are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/os.h"
#include "support/short_str.h"

namespace nimb {

class TextReader {
 public:
  explicit TextReader(File& file) : file_(file) {}

  // The byte at the current position, without taking it; nullopt at the end of the file.
  std::optional<char> Peek();
  std::optional<char> Get();
  bool AtEnd() { return !Peek().has_value(); }
  // True once a read of the file failed.
  bool Failed() const { return failed_; }
  // The number of the line the next byte belongs to, from 1; CR LF, LF and CR end a line.
  int LineNumber() const { return line_; }

  // The rest of the current line, cut to `capacity` (the rest of a longer line is skipped),
  // then past its line end. An empty text at the end of the file.
  ShortStr ReadLine(std::size_t capacity = ShortStr::kMaxLength);
  // Moves past the next line end.
  void SkipLine();

 private:
  bool Fill();

  File& file_;
  char buffer_[512];
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool failed_ = false;
  bool ended_ = false;
  int line_ = 1;
  bool afterCr_ = false;
};

}  // namespace nimb
