/*
 * Checks two 256-entry tables that give a byte its code points, then the conversions between such
 * bytes and UTF-8. The tables are held first to picked rows, then to rules that cover every byte
 * value. AppendUtf8 is checked alone and later builds the input for the glyph test. The way back
 * to bytes returns an optional, which is empty for malformed text and for characters outside the
 * tables.
 */
#include "support/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nimb {
namespace {

using namespace std::string_literals;

// Byte b sits at index b, so the text begins with a NUL and must travel with its length, not as a
// C string.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(Cp437Tables, KnownBytesHaveTheirCodePoints) {
  const struct {
    int byte;
    char16_t text;
    char16_t glyph;
  } cases[] = {
      {0x00, 0x0000, 0x0000}, {0x01, 0x0001, 0x263A}, {0x03, 0x0003, 0x2665},
      {0x07, 0x0007, 0x2022}, {0x0A, 0x000A, 0x25D9}, {0x0D, 0x000D, 0x266A},
      {0x14, 0x0014, 0x00B6}, {0x1B, 0x001B, 0x2190}, {0x1F, 0x001F, 0x25BC},
      {0x20, 0x0020, 0x0020}, {0x41, 0x0041, 0x0041}, {0x7E, 0x007E, 0x007E},
      {0x7F, 0x007F, 0x2302}, {0x80, 0x00C7, 0x00C7}, {0x81, 0x00FC, 0x00FC},
      {0x9B, 0x00A2, 0x00A2}, {0x9E, 0x20A7, 0x20A7}, {0xB0, 0x2591, 0x2591},
      {0xB3, 0x2502, 0x2502}, {0xC4, 0x2500, 0x2500}, {0xC9, 0x2554, 0x2554},
      {0xDB, 0x2588, 0x2588}, {0xE1, 0x00DF, 0x00DF}, {0xE3, 0x03C0, 0x03C0},
      {0xF9, 0x2219, 0x2219}, {0xFA, 0x00B7, 0x00B7}, {0xFE, 0x25A0, 0x25A0},
      {0xFF, 0x00A0, 0x00A0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(kCp437Text[c.byte], c.text);
    EXPECT_EQ(kCp437Glyphs[c.byte], c.glyph);
  }
}

TEST(Cp437Tables, TextIsAsciiBelow128AndGlyphsDifferOnlyForTheControlCodes) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    if (b < 0x80) {
      EXPECT_EQ(kCp437Text[b], b);
    }
    // 31 codes from 0x01 to 0x1F plus 0x7F make 32. Byte 0x00 is left out because both tables hold
    // 0 for it.
    const bool control = (b >= 0x01 && b <= 0x1F) || b == 0x7F;
    EXPECT_EQ(kCp437Glyphs[b] != kCp437Text[b], control);
  }
}

TEST(Cp437Tables, EveryByteHasItsOwnCodePoints) {
  std::set<char16_t> seen;
  for (int b = 0; b < 256; ++b) seen.insert(kCp437Text[b]);
  for (int b = 0; b < 256; ++b) {
    if (kCp437Glyphs[b] != kCp437Text[b]) seen.insert(kCp437Glyphs[b]);
  }
  // A code point used twice would merge in the set and bring the count below 288. The way back
  // needs this: each code point must lead to one byte.
  EXPECT_EQ(seen.size(), 256u + 32u);
}

TEST(AppendUtf8, UsesTheShortestFormForEachLength) {
  const struct {
    char32_t codePoint;
    std::string expected;
  } cases[] = {
      {0x00, "\0"s},
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2591, "\xE2\x96\x91"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
    // The "<" shows that existing bytes stay in front. The rows sit on both sides of each length
    // change, such as 0x7F and 0x80. For 0xE9 the top bits give 0xC0 + 3 and the low six give 0x80
    // + 0x29, so C3 A9.
    std::string out = "<";
    AppendUtf8(out, c.codePoint);
    EXPECT_EQ(out, "<" + c.expected);
  }
}

TEST(Cp437ToUtf8, ConvertsEachByteAndKeepsControlCodes) {
  const struct {
    // The literal after \x81 is split because b and e are hex digits and would otherwise join the
    // escape.
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"Hello", "Hello"},
      {"\x80", "\xC3\x87"},
      {"\x81"
       "ber",
       "\xC3\xBC"
       "ber"},
      {"\xB0\xDB", "\xE2\x96\x91\xE2\x96\x88"},
      {"\xFF", "\xC2\xA0"},
      {"\x01\x07\x7F", "\x01\x07\x7F"},
      {"\x1B[0m\r\n", "\x1B[0m\r\n"},
      {"a\0b"s, "a\0b"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8);
  }
}

TEST(Utf8ToCp437, ReadsBackEveryByteThatCp437ToUtf8Wrote) {
  const std::string bytes = AllBytes();
  const auto back = Utf8ToCp437(Cp437ToUtf8(bytes));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, bytes);
}

// A control code can be reached from two code points: U+0001 and U+263A both give byte 0x01.
TEST(Utf8ToCp437, TakesTheScreenGlyphsOfTheControlCodes) {
  std::string glyphs;
  std::string controls;
  for (int b = 0; b < 256; ++b) {
    if (kCp437Glyphs[b] == kCp437Text[b]) continue;
    AppendUtf8(glyphs, kCp437Glyphs[b]);
    controls += static_cast<char>(b);
  }
  const auto back = Utf8ToCp437(glyphs);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, controls);
  EXPECT_EQ(Utf8ToCp437("\xE2\x98\xBA Hi \xE2\x8C\x82"), "\x01 Hi \x7F");
}

// The first three rows are well formed but have no byte. The overlong rows would decode to
// characters that do have one (C1 81 gives 0x41, "A"), so only a check of the form itself can
// refuse them.
TEST(Utf8ToCp437, RefusesCharactersOutsideTheCodePageAndMalformedText) {
  const struct {
    const char* what;
    std::string utf8;
  } cases[] = {
      {"euro sign", "price \xE2\x82\xAC"},
      {"emoji", "\xF0\x9F\x98\x80"},
      {"latin capital A grave", "\xC3\x80"},
      {"lone continuation byte", "a\x80"},
      {"cut two-byte form", "\xC3"},
      {"cut three-byte form", "\xE2\x96"},
      {"bad continuation", "\xC3\x28"},
      {"overlong A", "\xC1\x81"},
      {"overlong NUL", "\xC0\x80"},
      {"overlong three-byte e acute", "\xE0\x83\xA9"},
      {"overlong four-byte light shade", "\xF0\x82\x96\x91"},
      {"lead byte F8", "\xF8\x80\x81\x81"},
      {"lead byte FF", "\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Utf8ToCp437(c.utf8).has_value());
  }
}

}  // namespace
}  // namespace nimb
