/*
 * Checks the helpers that convert, pad, trim, raise, compare and display text by running them over
 * tables of inputs with expected results. Where the input is a single byte, several tests go
 * through all 256 values instead, working out the expected answer from a rule written in the test.
 * The tests share only the integer limits, Byte and the table of accented capitals, so they can
 * run in any order. Cases mostly use EXPECT inside a trace, so one failing row is named and the
 * rows after it still run. Literals holding a NUL carry the s suffix, because a plain literal
 * would end at that byte.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace nimb {
namespace {

using namespace std::string_literals;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// Lets a table name a byte above 0x7F by its number: where char is signed, 0xC4 in braces would be
// a narrowing error without this cast.
char Byte(int b) {
  return static_cast<char>(b);
}

TEST(NumToText, WritesPositiveNumbersAndZeroForTheRest) {
  // Anything below 1 is expected as "0", so the sign is lost rather than written; the two limits
  // of the type bound the table.
  const struct {
    std::int32_t n;
    std::string expected;
  } cases[] = {
      {0, "0"},
      {-5, "0"},
      {-1, "0"},
      {kInt32Min, "0"},
      {1, "1"},
      {9, "9"},
      {10, "10"},
      {100, "100"},
      {1000000, "1000000"},
      {4096, "4096"},
      {kInt32Max, "2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(NumToText(c.n).str(), c.expected);
  }
}

TEST(TextToNum, ReadsWholeSignedIntegersAndGivesZeroForAnythingElse) {
  // Blanks around the number (space, tab, NUL, 0xFF) are dropped, but a carriage return is not
  // one, so "12\r" gives 0. A sign must touch its digits. Range is judged by value and not by
  // length: 2147483648 is one too many and gives 0, while 23 digits that are mostly leading zeros
  // still give 42. A result of 0 therefore does not tell a real zero from unreadable text.
  const struct {
    std::string text;
    std::int32_t expected;
  } cases[] = {
      {"12", 12},
      {"  12  ", 12},
      {"\t12\xFF", 12},
      {"\0"s + "12" + "\0"s, 12},
      {"007", 7},
      {"-7", -7},
      {"+7", 7},
      {" -42 ", -42},
      {"0", 0},
      {"-0", 0},
      {"12a", 0},
      {"a12", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+", 0},
      {"--5", 0},
      {"+-5", 0},
      {"- 5", 0},
      {"1 2", 0},
      {"1.5", 0},
      {"$1F", 0},
      {"1e3", 0},
      {"12\r", 0},
      {"2147483647", kInt32Max},
      {"-2147483648", kInt32Min},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"4294967308", 0},  // wraps to 12 in 32 bits
      {"99999999999999999999999", 0},
      {"00000000000000000000042", 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(TextToNum(c.text), c.expected);
  }
}

TEST(ByteToHex, WritesTwoUpperCaseDigitsHighNibbleFirst) {
  const struct {
    std::uint8_t b;
    std::string expected;
  } cases[] = {
      {0x00, "00"}, {0x0A, "0A"}, {0x10, "10"}, {0x5C, "5C"},
      {0xA0, "A0"}, {0xBE, "BE"}, {0xFF, "FF"},
  };
  for (const auto& c : cases) {
    // Widened to int because a std::uint8_t is streamed as a character, and the trace would show
    // an unreadable byte instead of its number.
    SCOPED_TRACE(int{c.b});
    EXPECT_EQ(ByteToHex(c.b).str(), c.expected);
  }
}

TEST(HexToByte, ShiftsInHexDigitsSkipsOthersAndKeepsTheLastTwo) {
  // Each hex digit moves the value up four bits and only the low eight survive: "123" goes 0x1,
  // 0x12, then 0x23. Other characters leave the value alone, so in "0x10" the x is passed over and
  // the leading 0 adds nothing. The literal "\xFF" is split from "a" because the escape would
  // otherwise take the a as a further hex digit.
  const struct {
    std::string text;
    int expected;
  } cases[] = {
      {"1f", 31},
      {"1F", 31},
      {"x1F", 31},
      {"123", 0x23},
      {"", 0},
      {"xyz", 0},
      {"FF", 255},
      {"ff", 255},
      {"0", 0},
      {"A", 10},
      {"1 2", 0x12},
      {"G1", 1},
      {"ABCDEF", 0xEF},
      {"$7e", 0x7E},
      {"7-", 7},
      {"0x10", 0x10},
      {"100", 0x00},
      {"\xFF"
       "a",
       0x0A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(HexToByte(c.text), c.expected);
  }
}

TEST(HexToByte, ReadsBackEveryByteThatByteToHexWrote) {
  // The counter is an int since a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(HexToByte(ByteToHex(byte)), byte);
  }
}

TEST(RepeatChar, GivesNCopies) {
  // The count is a byte, so 255 is the longest run that can be asked for.
  const struct {
    char c;
    std::uint8_t n;
    std::string expected;
  } cases[] = {
      {'x', 0, ""},
      {'x', 1, "x"},
      {'-', 5, "-----"},
      {'\0', 2, "\0\0"s},
      {Byte(0xC4), 3, "\xC4\xC4\xC4"},
      {'=', 255, std::string(255, '=')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.n});
    EXPECT_EQ(RepeatChar(c.c, c.n).str(), c.expected);
  }
}

TEST(PadLeftRight, FillsUpToTheWidthAndNeverCuts) {
  // Longer than the width of 10 it is paired with below, so it must come back whole from both
  // sides.
  const std::string long255(255, 'a');
  // The width is the total length and not the number of fill characters: "ab" at width 5 gets
  // three dots.
  const struct {
    std::string text;
    std::uint8_t width;
    char fill;
    std::string left;
    std::string right;
  } cases[] = {
      {"7", 2, '0', "07", "70"},
      {"123", 2, '0', "123", "123"},
      {"12", 2, '0', "12", "12"},
      {"", 3, '*', "***", "***"},
      {"", 0, '*', "", ""},
      {"ab", 0, 'x', "ab", "ab"},
      {"ab", 5, '.', "...ab", "ab..."},
      {"a", 255, ' ', std::string(254, ' ') + "a", "a" + std::string(254, ' ')},
      {long255, 10, '-', long255, long255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" width " + std::to_string(c.width));
    EXPECT_EQ(PadLeft(c.text, c.width, c.fill).str(), c.left);
    EXPECT_EQ(PadRight(c.text, c.width, c.fill).str(), c.right);
  }
}

TEST(PadLeftRight, SpacesVariantsPadWithBlanks) {
  const struct {
    std::string text;
    std::uint8_t width;
    std::string left;
    std::string right;
  } cases[] = {
      {"42", 5, "   42", "42   "},
      {"Sysop", 3, "Sysop", "Sysop"},
      {"", 2, "  ", "  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(PadLeftSpaces(c.text, c.width).str(), c.left);
    EXPECT_EQ(PadRightSpaces(c.text, c.width).str(), c.right);
  }
}

TEST(IsBlank, HoldsForNulTabSpaceAndNonBreakingSpaceOnly) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // Line feed (10) and carriage return (13) are not blanks here, which is why the trimming tests
    // expect line ends to stay.
    const bool expected = b == 0 || b == 9 || b == 32 || b == 255;
    EXPECT_EQ(IsBlank(Byte(b)), expected);
  }
}

TEST(Trim, DropsBlankBytesAtTheEndsAndKeepsInnerOnes) {
  // The columns are the text trimmed on the left, on the right and on both sides. 0xFE sits right
  // below the blank 0xFF and must stay, and a text of blanks alone becomes empty.
  const struct {
    std::string text;
    std::string left;
    std::string right;
    std::string both;
  } cases[] = {
      {"  ab  ", "ab  ", "  ab", "ab"},
      {"\0\t\xFF x y \xFF\t\0"s, "x y \xFF\t\0"s, "\0\t\xFF x y"s, "x y"},
      {"a \t\xFF\0b"s, "a \t\xFF\0b"s, "a \t\xFF\0b"s, "a \t\xFF\0b"s},
      {"", "", "", ""},
      {" \t\xFF\0"s, "", "", ""},
      {"\r\na\r\n", "\r\na\r\n", "\r\na\r\n", "\r\na\r\n"},
      {"\xFE"
       "a\xFE",
       "\xFE"
       "a\xFE",
       "\xFE"
       "a\xFE",
       "\xFE"
       "a\xFE"},
      {"x", "x", "x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(TrimLeft(c.text).str(), c.left);
    EXPECT_EQ(TrimRight(c.text).str(), c.right);
    EXPECT_EQ(Trim(c.text).str(), c.both);
  }
}

TEST(LastChar, GivesTheLastByteOrNulForAnEmptyText) {
  // A trailing blank counts as the last character, since nothing is trimmed first.
  const struct {
    std::string text;
    char expected;
  } cases[] = {
      {"", '\0'}, {"a", 'a'}, {"abc", 'c'}, {"ab ", ' '}, {"C:\\", '\\'}, {"\xFF", Byte(0xFF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(LastChar(c.text), c.expected);
  }
  // An empty piece of a longer text has no last character either.
  EXPECT_EQ(LastChar(std::string_view("xy").substr(1, 0)), '\0');
}

TEST(WithBackslash, TrimsAndEndsADirectoryWithABackslash) {
  // Trimming comes before the look at the last byte, so "  C:\BBS  " gains its backslash after the
  // S. A bare "C:" and an empty path gain none, a forward slash does not count as an ending, and a
  // 255-byte path comes back unchanged.
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"C:", "C:"},
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"", ""},
      {"  \t", ""},
      {"  C:\\BBS  ", "C:\\BBS\\"},
      {"RA", "RA\\"},
      {"\\", "\\"},
      {"C:\\BBS/", "C:\\BBS/\\"},
      {"\xFF"
       "D:\\DOORS\0"s,
       "D:\\DOORS\\"},
      {std::string(255, 'a'), std::string(255, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("path \"" + c.path + "\"");
    EXPECT_EQ(WithBackslash(c.path).str(), c.expected);
  }
}

// The CP437 letters that have a capital in the code page.
const std::map<int, int> kAccentedCapitals = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

TEST(UpCaseChar, RaisesAsciiAndTheCp437PairsAndLeavesEveryOtherByte) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    int expected = b;
    // The ASCII letters lie 0x20 above their capitals: 'a' is 0x61 and 'A' is 0x41. The accented
    // keys start at 0x81, so the two rules never both apply to one byte.
    if (b >= 'a' && b <= 'z') expected = b - 0x20;
    if (const auto pair = kAccentedCapitals.find(b); pair != kAccentedCapitals.end()) {
      expected = pair->second;
    }
    // Without the cast, a signed char holding 0x9A would compare as -102 and not as 154.
    EXPECT_EQ(static_cast<unsigned char>(UpCaseChar(Byte(b))), expected);
  }
}

TEST(UpCaseChar, LeavesAccentedLettersWithoutACapitalAndTheCapitalsThemselves) {
  // Written out by hand so that it does not lean on the pair table. The characters '@', '[', '`'
  // and '{' border the letter ranges and catch a bound that is off by one.
  const int unchanged[] = {0x83, 0x85, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x93, 0x95, 0x96,
                           0x97, 0x98, 0xA0, 0xA1, 0xA2, 0xA3, 0x9A, 0x90, 0x8E, 0x8F, 0x80,
                           0x92, 0x99, 0xA5, '@',  '[',  '`',  '{',  'A',  'Z',  '0'};
  for (int b : unchanged) {
    SCOPED_TRACE(b);
    EXPECT_EQ(UpCaseChar(Byte(b)), Byte(b));
  }
}

TEST(UpperCase, RaisesEveryByteOfTheText) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"hello, World!", "HELLO, WORLD!"},
      {"\x81"
       "ber",
       "\x9A"
       "BER"},
      {"se\xA4or \x87"
       "a",
       "SE\xA5OR \x80"
       "A"},
      {"\x83\x85\x88", "\x83\x85\x88"},
      {"a\0b"s, "A\0B"s},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(UpperCase(c.text).str(), c.expected);
  }
}

TEST(TypingDistance, CountsInsertionsDeletionsReplacementsAndSwaps) {
  // A swap of two neighbours costs one step, so "titel" is 1 away from "title". Swapped letters
  // are not edited again: "abc" to "ca" costs 3, where a swap with a later insertion between the
  // letters would make it 2.
  const struct {
    const char* a;
    const char* b;
    std::size_t distance;
  } cases[] = {
      {"", "", 0},
      {"monday", "monday", 0},
      {"monady", "monday", 1},
      {"fromat", "format", 1},
      {"pth", "path", 1},
      {"paths", "path", 1},
      {"titel", "title", 1},
      {"", "log", 3},
      {"log", "", 3},
      {"kitten", "sitting", 3},
      {"ab", "ba", 1},
      {"abc", "ca", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TypingDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    // The distance must be the same in both directions, so each row is also run with its texts
    // exchanged.
    EXPECT_EQ(TypingDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(VisibleControls, ShowsEveryControlByteInCaretNotationAndLeavesTheRest) {
  // The character after the caret is the control byte with bit 0x40 flipped: 0x1B becomes '['
  // (0x5B) and 0x7F becomes '?' (0x3F). A caret already in the text is not escaped, so the result
  // cannot be turned back without doubt.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"Jane Caller", "Jane Caller"},
      {"", ""},
      {"Eve \x1B]0;PWN\x07 \x1B[2J\rFAKE LINE", "Eve ^[]0;PWN^G ^[[2J^MFAKE LINE"},
      {"one\ntwo\r\n", "one^Jtwo^M^J"},
      {"a\0b"s, "a^@b"},
      {"\x1F\x7F", "^_^?"},
      // CP437 text and a caret of the text itself stay as they are.
      {"J\x94rg \xB0\xB1\xDB\xFF ^[", "J\x94rg \xB0\xB1\xDB\xFF ^["},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(VisibleControls(c.text), c.expected);
  }
  // Every control byte, and nothing else, becomes two printable characters.
  for (int b = 0; b < 256; ++b) {
    // Built from a count and a character so that NUL gives a text of one byte and not an empty
    // one.
    const std::string shown = VisibleControls(std::string(1, Byte(b)));
    const bool control = b < 0x20 || b == 0x7F;
    SCOPED_TRACE(b);
    // An ASSERT, because the checks below index the second character and need it to exist.
    ASSERT_EQ(shown.size(), control ? 2u : 1u);
    if (control) {
      EXPECT_EQ(shown[0], '^');
      // The bounds follow from the flipped bit: 0x00 to 0x1F give '@' to '_', and 0x7F gives '?',
      // which lies just below '@'.
      EXPECT_GE(shown[1], '?');
      EXPECT_LE(shown[1], '_');
    }
  }
}

}  // namespace
}  // namespace nimb
