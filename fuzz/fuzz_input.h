// Reads a fuzzer's input as a script: pieces of bytes of varying length and small choices, so
// one input stands for a stream that arrives in reads of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace nimb::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  // The next byte, 0 once the input is used up.
  std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
  bool Flag() { return (Byte() & 1) != 0; }
  // A piece of 1 to 64 bytes (fewer at the end), its length taken from the input.
  std::string_view Piece() {
    const std::size_t wanted = (Byte() & 63u) + 1;
    return Take(wanted);
  }
  // Up to n bytes.
  std::string_view Take(std::size_t n) {
    const std::size_t length = n < size_ - at_ ? n : size_ - at_;
    const std::string_view piece(reinterpret_cast<const char*>(data_ + at_), Empty() ? 0 : length);
    at_ += piece.size();
    return piece;
  }
  // What is left.
  std::string_view Rest() { return Take(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A property that must hold for every input; its breach is a finding like a crash.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace nimb::fuzz
