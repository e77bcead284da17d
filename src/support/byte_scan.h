// Finding the first byte of a set in a text, sixteen bytes at a time where the machine can: the
// members below 0x40 are looked for as the range they span, and at most one member from 0x40
// up by its value; the bytes so found are then looked up one by one. A set of another shape,
// and a short text, are looked at byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nimb {

class ByteScan {
 public:
  ByteScan() = default;
  explicit ByteScan(const std::array<bool, 256>& members);

  bool Has(std::uint8_t byte) const { return members_[byte]; }
  // The offset of the first member in `text`; its size when it holds none.
  std::size_t Find(std::string_view text) const {
    if (wide_ && text.size() >= kWideFrom) return FindWide(text);
    return FindFrom(text, 0);
  }

 private:
  static constexpr std::size_t kWideFrom = 16;

  std::size_t FindWide(std::string_view text) const;
  std::size_t FindFrom(std::string_view text, std::size_t i) const {
    for (; i < text.size(); ++i) {
      if (members_[static_cast<unsigned char>(text[i])]) return i;
    }
    return text.size();
  }

  std::array<bool, 256> members_{};
  // Whether the set has the shape FindWide looks for: every member from `lowest_` to
  // `lowest_ + span_` or equal to `other_`.
  bool wide_ = false;
  std::uint8_t lowest_ = 0;
  std::uint8_t span_ = 0;
  std::uint8_t other_ = 0;
};

}  // namespace nimb
