// Text and number helpers on CP437 ShortStr values. Pure functions: no state, no failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

// Decimal digits, no sign; n <= 0 gives "0".
ShortStr NumToText(std::int32_t n);
// Trimmed, then a whole signed decimal integer; anything else gives 0.
std::int32_t TextToNum(std::string_view s);
// Two upper-case hex digits.
ShortStr ByteToHex(std::uint8_t b);
// Hex digits shifted in, others skipped; only the last two digits count.
std::uint8_t HexToByte(std::string_view s);
ShortStr RepeatChar(char c, std::uint8_t n);
ShortStr PadLeft(std::string_view s, std::uint8_t width, char fill);
ShortStr PadLeftSpaces(std::string_view s, std::uint8_t width);
ShortStr PadRight(std::string_view s, std::uint8_t width, char fill);
ShortStr PadRightSpaces(std::string_view s, std::uint8_t width);
// 0, tab, space and 255 (the CP437 non-breaking space).
bool IsBlank(char c);
ShortStr TrimLeft(std::string_view s);
ShortStr TrimRight(std::string_view s);
ShortStr Trim(std::string_view s);
// Last character, or 0 for an empty text.
char LastChar(std::string_view s);
// Trimmed; a backslash appended unless empty or ending in ':' or '\'.
ShortStr WithBackslash(std::string_view path);
// a-z and the CP437 lower-case letters that have capitals.
char UpCaseChar(char c);
ShortStr UpperCase(std::string_view s);
// Equal when the ASCII letters are taken without regard to case; every other byte must match
// (host names and environment names are UTF-8, whose bytes above 127 are no letters).
bool EqualIgnoringCase(std::string_view a, std::string_view b);
// A flag byte as eight "X" (set) and "-" (clear) characters, bit 0 first.
ShortStr FlagsText(std::uint8_t flags);
// How far apart two texts are as typing goes: the fewest bytes to insert, delete or replace, and
// pairs of neighbours to swap, that make one into the other ("monady" is 1 from "monday").
std::size_t TypingDistance(std::string_view a, std::string_view b);
// Text from outside (a name, a reason, a path, a line of a file) as it goes into a log line or
// onto stderr: each control byte in caret notation (0x00-0x1F as ^@ to ^_, 0x7F as ^?), every
// other byte as it is, so that no value can move, retitle or clear the reader's terminal or
// split the line. A "^" of the text itself stays as it is.
std::string VisibleControls(std::string_view text);

}  // namespace nimb
