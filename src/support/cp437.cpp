/*
 * Converts between CP437 bytes and UTF-8 by way of code points. Going out, each byte is looked up
 * in a table and encoded; coming in, each character is decoded and searched for in two tables. The
 * inward way gives no partial text: one malformed or unmapped character fails the whole
 * conversion.
 */
#include "support/cp437.h"

namespace nimb {

// Picks the shortest form by the size of `cp`, without checking that it is a valid character.
// U+2588 becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) AppendUtf8(out, kCp437Text[c]);
  return out;
}

// `pos` must lie inside `s`. It moves past the bytes read even on failure, so a caller sees where
// decoding stopped, not where the character began.
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // Checked before the loop, so a character cut off at the end of the text is never read past it.
  if (extra < 0 || pos + static_cast<std::size_t>(extra) > s.size()) return std::nullopt;
  // Leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(s[pos++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // A longer form than the character needs (C1 81 for "A") is malformed.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra]) return std::nullopt;
  return cp;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = DecodeUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    int found = -1;
    for (int b = 0; b < 256 && found < 0; ++b) {
      // Either table may match, and the lowest byte wins when several do.
      if (kCp437Text[b] == *cp || kCp437Glyphs[b] == *cp) found = b;
    }
    if (found < 0) return std::nullopt;
    out += static_cast<char>(found);
  }
  return out;
}

}  // namespace nimb
