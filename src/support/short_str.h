// ShortStr: a counted CP437 string of at most 255 bytes with a stated capacity; every assignment
// and append cuts to that capacity, never rejects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nimb {

class ShortStr {
 public:
  static constexpr std::size_t kMaxLength = 255;

  ShortStr() = default;
  ShortStr(std::string_view text) { assign(text); }                 // NOLINT: texts convert freely
  ShortStr(const char* text) : ShortStr(std::string_view(text)) {}  // NOLINT
  ShortStr(std::string_view text, std::size_t capacity);
  ShortStr(const ShortStr&) = default;
  // Assigning keeps this value's capacity and cuts the new content to it.
  ShortStr& operator=(const ShortStr& other) { return assign(other.view()); }
  ShortStr& operator=(std::string_view text) { return assign(text); }
  ShortStr& operator=(const char* text) { return assign(std::string_view(text)); }

  // An empty value that holds at most `capacity` bytes.
  static ShortStr WithCapacity(std::size_t capacity) { return ShortStr({}, capacity); }

  ShortStr& assign(std::string_view text);
  ShortStr& append(std::string_view text);
  ShortStr& push_back(char c) { return append(std::string_view(&c, 1)); }
  ShortStr& operator+=(std::string_view text) { return append(text); }
  ShortStr& operator+=(const ShortStr& text) { return append(text.view()); }
  // A literal converts as well to a view as to a ShortStr; this overload takes it.
  ShortStr& operator+=(const char* text) { return append(std::string_view(text)); }
  ShortStr& operator+=(char c) { return push_back(c); }
  // Keeps the first n bytes.
  void cut(std::size_t n) {
    if (n < length_) length_ = static_cast<std::uint8_t>(n);
  }
  void clear() { length_ = 0; }

  std::size_t size() const { return length_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return chars_; }
  char operator[](std::size_t i) const { return chars_[i]; }
  char& operator[](std::size_t i) { return chars_[i]; }
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(chars_[i]); }
  std::string_view view() const { return {chars_, length_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }

  friend bool operator==(const ShortStr& a, const ShortStr& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortStr& a, std::string_view b) { return a.view() == b; }
  // A literal converts as well to a view as to a ShortStr; this overload takes it.
  friend bool operator==(const ShortStr& a, const char* b) { return a.view() == b; }

 private:
  std::uint8_t length_ = 0;
  std::uint8_t capacity_ = kMaxLength;
  char chars_[kMaxLength] = {};
};

// Concatenation yields a value of full capacity (255), cut there.
ShortStr operator+(const ShortStr& a, std::string_view b);
ShortStr operator+(const ShortStr& a, const ShortStr& b);
ShortStr operator+(const ShortStr& a, const char* b);
ShortStr operator+(const ShortStr& a, char b);

}  // namespace nimb
