// The UTF-8 caller's translation: the door's CP437 stream to UTF-8 with the sysop's glyphs, the
// sequences and codes left as they are; UTF-8 keys back to CP437.
#include "platform/caller_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cp437.h"

namespace nimb {
namespace {

using namespace std::string_literals;

// The size goes along with the pointer, so a NUL inside `cp437` does not end the text. A sequence
// left unfinished stays in `output` for the next call.
std::string Translated(Utf8CallerOutput& output, const std::string& cp437) {
  return std::string(
      output.Translate(reinterpret_cast<const std::uint8_t*>(cp437.data()), cp437.size()));
}

std::string Translated(const std::string& cp437) {
  Utf8CallerOutput output;
  return Translated(output, cp437);
}

// Whether `text` is UTF-8 in whole characters, with no byte that starts none.
bool WellFormedUtf8(const std::string& text) {
  // Continuation bytes still owed to the character begun.
  std::size_t pending = 0;
  for (const unsigned char byte : text) {
    const bool continuation = (byte & 0xC0) == 0x80;
    // A continuation byte must come exactly when one is owed: 0xA9 on its own fails, and so does
    // an 'a' right after 0xE2.
    if (continuation != (pending > 0)) return false;
    // A lead byte sets the debt by its range. For █, which is E2 96 88, `pending` goes 2, 1, 0.
    pending = continuation ? pending - 1 : byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    // C0 and C1 could begin only overlong forms, and F5 and above only values past U+10FFFF.
    if (byte >= 0xF5 || byte == 0xC0 || byte == 0xC1) return false;
  }
  return pending == 0;
}

// What precedes a byte decides its part. After 16 0D the 1F is a parameter and stays as it is;
// after a ^V that opens no code it is text and becomes ▼. In the pattern repeat the length 2 makes
// B0 and B1 glyphs, so the 03 behind them is the count and not ♥.
TEST(Utf8CallerOutput, TextGoesOutAsTheSysopsGlyphsAndCodesAsTheyAre) {
  const struct {
    const char* what;
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"ASCII text", "Hello, sysop!", "Hello, sysop!"},
      {"box and block characters", "\xC9\xCD\xBB\xDB\xB0\xFE", "╔═╗█░■"},
      {"the upper half's letters", "caf\x82 \x9B\xE1", "café ¢ß"},
      {"an escape sequence", "\x1B[1;33;44m\xDB", "\x1B[1;33;44m█"},
      {"a cursor move", "\x1B[12;40H\xC4", "\x1B[12;40H─"},
      {"ESC and a letter, which the sysop's screen takes as ESC [ and the letter", "\x1BK\xB3",
       "\x1BK│"},
      {"a byte that no sequence takes ends it and is text", "\x1B[3\xDBm", "\x1B[3█m"},
      {"a control byte inside a sequence ends it", "\x1B[2\x01", "\x1B[2☺"},
      {"the controls the sysop's screen carries out",
       "a\a\b\r\n\x0C"
       "b",
       "a\a\b\r\n\x0C"
       "b"},
      {"control bytes the sysop's screen draws as glyphs", "\x01\x03\t\x0E\x7F", "☺♥○♫⌂"},
      {"ESC as a glyph cannot be: it opens a sequence",
       "\x1B"
       "A",
       "\x1B"
       "A"},
      {"NUL, a blank on the sysop's screen", "a\0b"s, "a b"},
      {"AVATAR colour and clear screen, as a plain caller gets them", "\x16\x01\x03\x0C",
       "\x16\x01\x03\x0C"},
      {"an AVATAR move and its parameters", "\x16\x08\x05\x0A\xB1", "\x16\x08\x05\x0A▒"},
      {"an AVATAR fill with a glyph as its character",
       "\x16\x0D\x1F\xDB\x02\x10"
       "x",
       "\x16\x0D\x1F█\x02\x10"
       "x"},
      {"an AVATAR repeat: the character a CP437 terminal would show",
       "\x19\xC4\x05"
       "a",
       "\x19─\x05"
       "a"},
      {"^V that opens no code is a glyph, the byte after it text", "\x16\x1F\xDB", "▬▼█"},
      {"an AVATAR pattern repeat, its length and count", "\x16\x19\x02\xB0\xB1\x03\xB2",
       "\x16\x19\x02░▒\x03▓"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Translated(c.cp437), c.utf8);
  }
}

TEST(Utf8CallerOutput, SequencesRunOnFromOneWriteIntoTheNext) {
  const struct {
    const char* what;
    std::vector<std::string> writes;
    std::string utf8;
  } cases[] = {
      {"an escape sequence", {"\x1B", "[1;3", "1m\xDB"}, "\x1B[1;31m█"},
      {"^V before its command",
       {"a\x16",
        "\x01\x0E"
        "b"},
       "a\x16\x01\x0E"
       "b"},
      {"^V that opens no code", {"\x16", "\xB0"}, "▬░"},
      {"an AVATAR repeat", {"\x19", "\xDB", "\x03\xDB"}, "\x19█\x03█"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One translator serves all writes of a case, since it has to remember the open sequence
    // between them.
    Utf8CallerOutput output;
    std::string all;
    // The pieces are joined before they are compared, because a ^V at the end of a write yields
    // nothing until the next byte shows whether it opens a code.
    for (const std::string& write : c.writes) all += Translated(output, write);
    EXPECT_EQ(all, c.utf8);
  }
}

TEST(Utf8CallerOutput, ResetForgetsASequenceBegun) {
  Utf8CallerOutput output;
  EXPECT_EQ(Translated(output, "\x1B[1;"), "\x1B[1;");
  output.Reset();
  EXPECT_EQ(Translated(output, "\xDB"), "█");
  EXPECT_EQ(Translated(output, "\x16"), "");
  output.Reset();
  // Had the held ^V survived the reset, 16 01 would begin a colour code and the 01 would go out
  // unchanged.
  EXPECT_EQ(Translated(output, "\x01"), "☺");
}

// Whatever the door sends, in whatever state the stream is, the caller gets well-formed UTF-8.
TEST(Utf8CallerOutput, EveryByteAfterEveryOpeningGivesWellFormedUtf8) {
  const std::string openings[] = {"",         "\x1B",     "\x1B[",    "\x1B[1;",      "\x16",
                                  "\x16\x01", "\x16\x08", "\x16\x19", "\x16\x19\x03", "\x19",
                                  "\x19\xDB"};
  for (const std::string& opening : openings) {
    for (int byte = 0; byte < 256; ++byte) {
      SCOPED_TRACE(testing::Message() << "after " << opening.size() << " bytes, byte " << byte);
      // The closing 0xDB may fall where a parameter is due. Sent raw it would be a lead byte with
      // nothing after it, which WellFormedUtf8 refuses.
      const std::string utf8 = Translated(opening + static_cast<char>(byte) + "\xDB");
      EXPECT_TRUE(WellFormedUtf8(utf8)) << utf8;
    }
  }
}

TEST(Utf8CallerKeys, EachCharacterOfTheUpperHalfComesBackAsItsCode) {
  // Codes below 0x80 are left out because the glyphs of control codes do not come back: ☺ typed
  // gives no key.
  for (int byte = 0x80; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    Utf8CallerKeys keys;
    std::vector<int> codes;
    // The byte goes there and back through both classes: 0x82 becomes C3 A9, then Feed gives
    // nothing for C3 and 0x82 for A9.
    for (const char c : Translated(std::string(1, static_cast<char>(byte)))) {
      if (const auto code = keys.Feed(static_cast<std::uint8_t>(c))) codes.push_back(*code);
    }
    EXPECT_EQ(codes, std::vector<int>{byte});
  }
}

// Input that makes no key is dropped without a substitute, and the byte that cuts a character off
// still counts. Decoded by their bits alone, C1 81 would be 'A' and E0 80 AF would be '/'. In E2
// C3 A9 the C3 ends the first character and begins é, which is 0x82.
TEST(Utf8CallerKeys, WhatComesOfTheBytesTyped) {
  const struct {
    const char* what;
    std::string typed;
    std::string keys;
  } cases[] = {
      {"ASCII and the control keys", "ab\r\x1B[A\x7F", "ab\r\x1B[A\x7F"},
      {"a letter of the upper half", "caf\xC3\xA9", "caf\x82"},
      {"block and box characters", "\xE2\x96\x91\xE2\x95\x94", "\xB0\xC9"},
      {"no-break space, the last code", "\xC2\xA0", "\xFF"},
      {"a character CP437 lacks",
       "a\xE2\x82\xAC"
       "b",
       "ab"},
      {"a character beyond the plane",
       "a\xF0\x9F\x98\x80"
       "b",
       "ab"},
      {"the glyph of a control code is no control key", "\xE2\x98\xBA\xE2\x8C\x82\xE2\x86\x91", ""},
      {"an overlong form",
       "\xC1\x81\xE0\x80\xAF"
       "a",
       "a"},
      {"a surrogate",
       "\xED\xA0\x80"
       "a",
       "a"},
      {"a stray continuation byte",
       "\xA9"
       "a",
       "a"},
      {"a character cut off by ASCII",
       "\xC3"
       "a\xE2\x96"
       "b",
       "ab"},
      {"a character cut off by another", "\xE2\xC3\xA9", "\x82"},
      {"bytes no character starts with",
       "\xF8\xFF\xC0"
       "a",
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Utf8CallerKeys keys;
    std::string got;
    for (const char byte : c.typed) {
      if (const auto code = keys.Feed(static_cast<std::uint8_t>(byte))) {
        got += static_cast<char>(*code);
      }
    }
    EXPECT_EQ(got, c.keys);
  }
}

TEST(Utf8CallerKeys, ResetDropsACharacterBegun) {
  Utf8CallerKeys keys;
  // C3 and A9 together would be é; with the reset between them neither gives a key.
  EXPECT_EQ(keys.Feed(0xC3), std::nullopt);
  keys.Reset();
  EXPECT_EQ(keys.Feed(0xA9), std::nullopt) << "a continuation byte alone";
  EXPECT_EQ(keys.Feed('x'), 'x');
}

// Case does not matter and the hyphen may be left out, but the rest must match whole: one trailing
// space is enough for a refusal. An unknown or empty name gives no set, not a default.
TEST(CallerCharsetSetting, TheNamesOfTheSets) {
  const struct {
    const char* value;
    std::optional<CallerCharset> charset;
  } cases[] = {
      {"cp437", CallerCharset::kCp437},
      {"CP437", CallerCharset::kCp437},
      {"utf-8", CallerCharset::kUtf8},
      {"UTF-8", CallerCharset::kUtf8},
      {"utf8", CallerCharset::kUtf8},
      {"Utf8", CallerCharset::kUtf8},
      {"", std::nullopt},
      {"latin1", std::nullopt},
      {"utf-16", std::nullopt},
      {"utf-8 ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseCallerCharset(c.value), c.charset);
  }
}

}  // namespace
}  // namespace nimb
