// Reads a text file of CP437 lines ended by CR LF or LF alone, as the board's text files are.
// A file that never ends (a device, a giant sparse file) is read within bounds: past the first
// kTextFileBound bytes, or past kTextLineBound bytes of one line, the reader stops as at the end
// of the file and says so, so that no reader of it spins or keeps the door from its signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os.h"
#include "support/short_str.h"

namespace nimb {

// Where the door stops reading a file it reads on to its end (a text file, a list of records):
// far beyond any board's or door's own file of that kind.
inline constexpr std::uint64_t kTextFileBound = 1024 * 1024;
inline constexpr std::size_t kTextLineBound = 64 * 1024;

// Which bound stopped a reading, if any.
enum class ReadBound { kNone, kFileSize, kLineLength };

// "is longer than 1048576 bytes" or "has a line longer than 65536 bytes"; and what the door did.
std::string ReadBoundText(ReadBound bound);

class TextReader {
 public:
  explicit TextReader(File& file, std::uint64_t fileBound = kTextFileBound,
                      std::size_t lineBound = kTextLineBound)
      : file_(file), fileBound_(fileBound), lineBound_(lineBound) {}

  // The byte at the current position, without taking it; nullopt at the end of the file.
  std::optional<char> Peek();
  std::optional<char> Get();
  bool AtEnd() { return !Peek().has_value(); }
  // True once a read of the file failed.
  bool Failed() const { return failed_; }
  // The bound the reading stopped at, as at the end of the file; kNone before one is reached.
  ReadBound Bounded() const { return bounded_; }
  // The number of the line the next byte belongs to, from 1; CR LF, LF and CR end a line.
  int LineNumber() const { return line_; }

  // The rest of the current line, cut to `capacity` (the rest of a longer line is skipped),
  // then past its line end. An empty text at the end of the file.
  ShortStr ReadLine(std::size_t capacity = ShortStr::kMaxLength);
  // Moves past the next line end.
  void SkipLine();

 private:
  bool Fill();

  // Ends the reading at a bound.
  void Stop(ReadBound bound);

  File& file_;
  std::uint64_t fileBound_;
  std::size_t lineBound_;
  std::uint64_t taken_ = 0;     // bytes read from the file
  std::size_t lineLength_ = 0;  // bytes of the current line taken so far
  ReadBound bounded_ = ReadBound::kNone;
  char buffer_[512];
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool failed_ = false;
  bool ended_ = false;
  int line_ = 1;
  bool afterCr_ = false;
};

}  // namespace nimb
