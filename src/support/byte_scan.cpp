/*
 * The constructor reduces a set of bytes to one range below 0x40 and one byte above it, and
 * FindWide tests sixteen bytes at once against that shape. The shape may cover bytes outside the
 * set, so each candidate is confirmed in the member table. Without SSE2 the wide search stays off
 * and the table alone decides.
 */
#include "support/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimb {

namespace {

constexpr int kRangeEnd = 0x40;

}  // namespace

ByteScan::ByteScan(const std::array<bool, 256>& members) : members_(members) {
  int lowest = -1;
  int highest = -1;
  int others = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (!members_[static_cast<std::size_t>(byte)]) continue;
    if (byte < kRangeEnd) {
      if (lowest < 0) lowest = byte;
      highest = byte;
    } else {
      ++others;
      other_ = static_cast<std::uint8_t>(byte);
    }
  }
  // With an empty set all three values end up 0, so a zero byte becomes a candidate and the member
  // table turns it down.
  if (lowest < 0) {
    // No range: it is the one other member alone (or nothing at all).
    lowest = highest = other_;
  } else if (others == 0) {
    // Repeats a byte already in the range, so the extra comparison brings no new candidates.
    other_ = static_cast<std::uint8_t>(lowest);
  }
  lowest_ = static_cast<std::uint8_t>(lowest);
  span_ = static_cast<std::uint8_t>(highest - lowest);
#if defined(__SSE2__)
  // `other_` holds only the last member from 0x40 up; with two or more the wide search would miss
  // some.
  wide_ = others <= 1;
#endif
}

std::size_t ByteScan::FindWide(std::string_view text) const {
  std::size_t i = 0;
#if defined(__SSE2__)
  const char* bytes = text.data();
  const __m128i lowest = _mm_set1_epi8(static_cast<char>(lowest_));
  const __m128i span = _mm_set1_epi8(static_cast<char>(span_));
  const __m128i other = _mm_set1_epi8(static_cast<char>(other_));
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // In the range: the distance from its start, taken without sign, is at most its span.
    const __m128i distance = _mm_sub_epi8(sixteen, lowest);
    // SSE2 has no unsigned byte "at most", so the minimum stands in for it. With lowest 0x0A and
    // span 3, byte 0x09 has distance 0xFF and falls out.
    const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(distance, span), distance);
    unsigned found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(inRange, _mm_cmpeq_epi8(sixteen, other))));
    // Clearing the lowest set bit visits candidates in text order, so the first confirmed one is
    // the answer.
    for (; found != 0; found &= found - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(found));
      if (members_[static_cast<unsigned char>(bytes[at])]) return at;
    }
  }
#endif
  // Takes the last bytes, fewer than sixteen, that do not fill a block.
  return FindFrom(text, i);
}

}  // namespace nimb
