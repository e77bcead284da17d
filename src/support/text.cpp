/*
 * Converts, trims, pads, changes case and compares short texts, working on bytes and keeping no
 * state between calls. Input comes in as a view, and most results are built in a ShortStr, which
 * silently drops whatever passes 255 bytes. Number reading trims first, splits off the sign, then
 * checks the digits in 64-bit arithmetic. Case mapping feeds hex reading too, while the caseless
 * comparison has its own ASCII folding.
 */
#include "support/text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace nimb {

namespace {

// Serves both ways: a value indexes its digit, and a digit's position is its value. The letters
// are capitals, so a lookup must raise its character first.
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Lower-case CP437 letters that have a capital in the code page, and that capital.
struct CasePair {
  unsigned char lower;
  unsigned char upper;
};
constexpr std::array<CasePair, 8> kCp437Capitals = {{
    {0x81, 0x9A},  // u umlaut
    {0x82, 0x90},  // e acute
    {0x84, 0x8E},  // a umlaut
    {0x86, 0x8F},  // a ring
    {0x87, 0x80},  // c cedilla
    {0x91, 0x92},  // ae
    {0x94, 0x99},  // o umlaut
    {0xA4, 0xA5},  // n tilde
}};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Narrows the caller's view without copying, so blanks go before a ShortStr cuts the text to 255
// bytes.
std::string_view TrimLeftView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRightView(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a non-empty run of decimal digits that makes up the whole of `digits`, with the sign
// applied. Returns 0 when the text is not such a run or the value does not fit 32 bits signed.
std::int32_t ReadDigits(std::string_view digits, bool negative) {
  if (digits.empty()) return 0;
  constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return 0;
    magnitude = magnitude * 10 + (c - '0');
    // Lets 2147483648 through because it is valid after a minus; the range check below refuses it
    // without one. Leaving here at once also keeps a long run of digits from overflowing 64 bits.
    if (magnitude > kHighest + 1) return 0;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < kLowest || value > kHighest) return 0;
  return static_cast<std::int32_t>(value);
}

int HexDigitValue(char c) {
  const auto pos = kHexDigits.find(UpCaseChar(c));
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

}  // namespace

ShortStr NumToText(std::int32_t n) {
  if (n <= 0) return ShortStr("0");
  // Ten places hold the largest value, 2147483647.
  char digits[10];
  std::size_t count = 0;
  // Digits come out lowest first: 305 is stored as 5, 0, 3 and then copied backwards.
  for (auto rest = static_cast<std::uint32_t>(n); rest != 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  ShortStr result;
  while (count > 0) result.push_back(digits[--count]);
  return result;
}

// A value outside the 32-bit signed range is not a valid integer here and gives 0, as any other
// unreadable text does.
std::int32_t TextToNum(std::string_view s) {
  // Blanks go from outside the sign only: " -12 " gives -12, but "- 5" gives 0.
  std::string_view text = TrimRightView(TrimLeftView(s));
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  return ReadDigits(text, negative);
}

ShortStr ByteToHex(std::uint8_t b) {
  ShortStr result;
  result.push_back(kHexDigits[b >> 4]);
  result.push_back(kHexDigits[b & 0x0F]);
  return result;
}

std::uint8_t HexToByte(std::string_view s) {
  unsigned value = 0;
  for (char c : s) {
    const int digit = HexDigitValue(c);
    // The mask drops older digits: "1A2" goes 0x01, 0x1A, 0xA2.
    if (digit >= 0) value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
  }
  return static_cast<std::uint8_t>(value);
}

ShortStr RepeatChar(char c, std::uint8_t n) {
  ShortStr result;
  for (std::uint8_t i = 0; i < n; ++i) result.push_back(c);
  return result;
}

ShortStr PadLeft(std::string_view s, std::uint8_t width, char fill) {
  // A text already wide enough is not cut to the width, and the subtraction below cannot wrap.
  if (s.size() >= width) return ShortStr(s);
  ShortStr result = RepeatChar(fill, static_cast<std::uint8_t>(width - s.size()));
  result += s;
  return result;
}

ShortStr PadLeftSpaces(std::string_view s, std::uint8_t width) {
  return PadLeft(s, width, ' ');
}

ShortStr PadRight(std::string_view s, std::uint8_t width, char fill) {
  // Ends because a width of at most 255 never exceeds the result's capacity; with a smaller
  // capacity, dropped appends would loop forever.
  ShortStr result(s);
  while (result.size() < width) result.push_back(fill);
  return result;
}

ShortStr PadRightSpaces(std::string_view s, std::uint8_t width) {
  return PadRight(s, width, ' ');
}

bool IsBlank(char c) {
  // Where char is signed, byte 255 would otherwise compare as -1.
  const auto b = static_cast<unsigned char>(c);
  return b == 0 || b == 9 || b == 32 || b == 255;
}

ShortStr TrimLeft(std::string_view s) {
  return ShortStr(TrimLeftView(s));
}

ShortStr TrimRight(std::string_view s) {
  return ShortStr(TrimRightView(s));
}

ShortStr Trim(std::string_view s) {
  return ShortStr(TrimLeftView(TrimRightView(s)));
}

char LastChar(std::string_view s) {
  return s.empty() ? '\0' : s.back();
}

ShortStr WithBackslash(std::string_view path) {
  ShortStr result = Trim(path);
  const char last = LastChar(result);
  // "C:" stays as it is, since "C:\" would name the drive's root instead of its current directory.
  if (!result.empty() && last != ':' && last != '\\') result.push_back('\\');
  return result;
}

char UpCaseChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  const auto b = static_cast<unsigned char>(c);
  for (const CasePair& pair : kCp437Capitals) {
    if (pair.lower == b) return static_cast<char>(pair.upper);
  }
  return c;
}

ShortStr UpperCase(std::string_view s) {
  ShortStr result(s);
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = UpCaseChar(result[i]);
  return result;
}

std::size_t TypingDistance(std::string_view a, std::string_view b) {
  // Three rows of the table of distances between the prefixes: the one before last, the last,
  // and the one being filled (a swap looks two rows back).
  std::vector<std::size_t> older(b.size() + 1);
  std::vector<std::size_t> last(b.size() + 1);
  std::vector<std::size_t> next(b.size() + 1);
  // From an empty prefix, j bytes must be inserted.
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      next[j] = std::min({last[j] + 1, next[j - 1] + 1, replace});
      // For "monady" and "monday" at i = j = 5, this adds one swap to the 0 between "mon" and
      // "mon".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        next[j] = std::min(next[j], older[j - 2] + 1);
      }
    }
    // Rotates the rows; the oldest becomes the next to be overwritten.
    std::swap(older, last);
    std::swap(last, next);
  }
  return last[b.size()];
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // UpCaseChar would wrongly match bytes such as 0x81 and 0x9A inside UTF-8 text.
  const auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

ShortStr FlagsText(std::uint8_t flags) {
  ShortStr text;
  // 0x05 gives "X-X-----".
  for (int bit = 0; bit < 8; ++bit) text += ((flags >> bit) & 1) != 0 ? 'X' : '-';
  return text;
}

std::string VisibleControls(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      visible += '^';
      // Flipping bit 6 turns 0x1B into "[" and 0x7F into "?".
      visible += static_cast<char>(byte ^ 0x40);
    } else {
      visible += c;
    }
  }
  return visible;
}

}  // namespace nimb
