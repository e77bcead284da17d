// Field types of the board's binary records: little-endian integers and counted strings, all of
// alignment 1 so that a packed record struct is the exact image of the file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "support/short_str.h"

namespace nimb {

template <typename T>
class LittleEndian {
 public:
  constexpr LittleEndian() = default;
  LittleEndian(T value) { *this = value; }  // NOLINT
  operator T() const {                      // NOLINT
    using U = std::make_unsigned_t<T>;
    U value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<U>((value << 8) | bytes_[i]);
    return static_cast<T>(value);
  }
  LittleEndian& operator=(T value) {
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes_[i] = static_cast<std::uint8_t>(bits & 0xFF);
      bits = static_cast<U>(bits >> 4 >> 4);
    }
    return *this;
  }

 private:
  std::uint8_t bytes_[sizeof(T)] = {};
};

using U16Le = LittleEndian<std::uint16_t>;
using I16Le = LittleEndian<std::int16_t>;
using U32Le = LittleEndian<std::uint32_t>;
using I32Le = LittleEndian<std::int32_t>;

// A counted string field of capacity N: a length byte and N character bytes. Bytes behind the
// length are carried along unchanged; a length byte above N (a damaged file) reads as N.
template <std::size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255);
  std::uint8_t length = 0;
  char chars[N] = {};

  std::size_t size() const { return std::min<std::size_t>(length, N); }
  std::string_view view() const { return {chars, size()}; }
  ShortStr get() const { return ShortStr(view(), N); }
  operator ShortStr() const { return get(); }  // NOLINT
  void set(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::memcpy(chars, text.data(), n);
    length = static_cast<std::uint8_t>(n);
  }
  PString& operator=(std::string_view text) {
    set(text);
    return *this;
  }
  bool empty() const { return size() == 0; }
};

template <std::size_t N>
struct Reserved {
  std::uint8_t bytes[N] = {};
};

}  // namespace nimb
