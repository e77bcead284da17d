/*
 * Does the bounded copying behind ShortStr. The other writers go through assign and append, which
 * keep the length within the capacity by dropping what does not fit.
 */
#include "support/short_str.h"

#include <algorithm>
#include <cstring>

namespace nimb {

// The limit applies before the narrowing: a capacity of 300 becomes 255, not 44.
ShortStr::ShortStr(std::string_view text, std::size_t capacity)
    : capacity_(static_cast<std::uint8_t>(std::min(capacity, kMaxLength))) {
  assign(text);
}

ShortStr& ShortStr::assign(std::string_view text) {
  const std::size_t n = std::min(text.size(), std::size_t{capacity_});
  // An empty view may carry a null pointer, which memmove must not be given even for 0 bytes.
  if (n > 0) std::memmove(chars_, text.data(), n);
  length_ = static_cast<std::uint8_t>(n);
  return *this;
}

ShortStr& ShortStr::append(std::string_view text) {
  // The difference cannot wrap, since the length never exceeds the capacity. "ABCDEF" with
  // capacity 8 takes only "XY" of "XYZ".
  const std::size_t n = std::min(text.size(), std::size_t{capacity_} - length_);
  if (n > 0) std::memmove(chars_ + length_, text.data(), n);
  length_ = static_cast<std::uint8_t>(length_ + n);
  return *this;
}

ShortStr operator+(const ShortStr& a, std::string_view b) {
  // Built from the view, not copied, because a copy would bring along the smaller capacity of `a`.
  ShortStr result(a.view());
  result.append(b);
  return result;
}
ShortStr operator+(const ShortStr& a, const ShortStr& b) {
  return a + b.view();
}
ShortStr operator+(const ShortStr& a, const char* b) {
  return a + std::string_view(b);
}
ShortStr operator+(const ShortStr& a, char b) {
  return a + std::string_view(&b, 1);
}

}  // namespace nimb
