#include "platform/caller_charset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "support/cp437.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFormFeed = 0x0C;  // AVATAR: clear screen
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kAvatarCommand = 0x16;  // ^V
constexpr std::uint8_t kAvatarRepeat = 0x19;   // ^Y c n
constexpr std::uint8_t kEscape = 0x1B;
// ^V ^Y n p1..pn k: a pattern of n bytes and its count follow the length.
constexpr std::uint8_t kAvatarPattern = 0x19;

// The UTF-8 form of each byte's glyph, as the sysop's screen draws it.
struct Utf8Glyph {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};

// An entry is copied whole, four bytes at once.
static_assert(sizeof(Utf8Glyph) == 4);

constexpr Utf8Glyph GlyphOf(char32_t cp) {
  Utf8Glyph glyph;
  if (cp < 0x80) {
    glyph.bytes[0] = static_cast<char>(cp);
    glyph.size = 1;
  } else if (cp < 0x800) {
    glyph.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    glyph.size = 2;
  } else {
    glyph.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    glyph.size = 3;
  }
  return glyph;
}

constexpr std::array<Utf8Glyph, 256> kGlyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    // The sysop's screen shows a NUL cell as a blank.
    glyphs[byte] = GlyphOf(byte == kNul ? U' ' : kCp437Glyphs[byte]);
  }
  return glyphs;
}();

// What each byte of text becomes: its glyph; the controls the sysop's screen carries out as
// they are; nothing (size 0) for the bytes that open a sequence or a code.
constexpr std::array<Utf8Glyph, 256> kText = [] {
  std::array<Utf8Glyph, 256> text = kGlyphs;
  for (const std::uint8_t control : {kBell, kBackspace, kLineFeed, kFormFeed, kCarriageReturn}) {
    text[control] = GlyphOf(control);
  }
  for (const std::uint8_t opening : {kEscape, kAvatarCommand, kAvatarRepeat}) {
    text[opening] = Utf8Glyph{};
  }
  return text;
}();

// The parameter bytes after the command byte of each ^V command (the AVATAR/0 set the door's
// local interpreter knows); -1 for a byte that is no command.
constexpr std::array<int, 32> kAvatarArguments = [] {
  std::array<int, 32> arguments{};
  arguments.fill(-1);
  arguments[0x01] = 1;  // attribute
  for (int command = 0x02; command <= 0x07; ++command) arguments[command] = 0;
  arguments[0x08] = 2;  // row, column
  arguments[0x09] = 0;
  arguments[0x0A] = 5;  // scroll up: lines and the area
  arguments[0x0B] = 5;  // scroll down
  arguments[0x0C] = 3;  // clear area: attribute, rows, columns
  arguments[0x0D] = 4;  // fill area: attribute, character, rows, columns
  arguments[0x0E] = 0;
  return arguments;
}();

// The upper half of CP437 by code point, for the caller's keys.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 128> kUpperHalfByCodePoint = [] {
  std::array<std::pair<char32_t, std::uint8_t>, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = {kCp437Text[0x80 + i], static_cast<std::uint8_t>(0x80 + i)};
  }
  std::sort(table.begin(), table.end());
  return table;
}();

}  // namespace

std::optional<CallerCharset> ParseCallerCharset(std::string_view value) {
  if (EqualIgnoringCase(value, "cp437")) return CallerCharset::kCp437;
  if (EqualIgnoringCase(value, "utf-8") || EqualIgnoringCase(value, "utf8")) {
    return CallerCharset::kUtf8;
  }
  return std::nullopt;
}

std::string_view Utf8CallerOutput::Translate(const std::uint8_t* bytes, std::size_t n) {
  // Three bytes at most for each, and room for a ^V held from the last call; a glyph is always
  // copied as three bytes.
  const std::size_t room = n * 3 + 8;
  if (buffer_.size() < room) buffer_.resize(room);
  out_ = buffer_.data();
  std::size_t i = 0;
  while (i < n) {
    if (state_ == State::kText) {
      // The text up to the next byte that opens a sequence, by the table.
      for (; i < n; ++i) {
        const Utf8Glyph& glyph = kText[bytes[i]];
        if (glyph.size == 0) break;
        // The whole entry at once: the byte after the glyph is written over next.
        std::memcpy(out_, &glyph, sizeof glyph);
        out_ += glyph.size;
      }
      if (i == n) break;
    }
    std::uint8_t byte = bytes[i++];
    switch (state_) {
      case State::kText:
        Opening(byte);
        break;
      case State::kEscape:
        Escape(byte);
        break;
      case State::kCsi:
        // The parameters go out as they are; Csi takes the byte after them.
        while (byte >= 0x20 && byte < 0x40 && i < n) {
          Raw(byte);
          byte = bytes[i++];
        }
        Csi(byte);
        break;
      case State::kAvatarCommand:
        AvatarCommand(byte);
        break;
      case State::kAvatarPatternLength:
        // The pattern's length, then the pattern and its count.
        argumentsLeft_ = 1u + byte + 1u;
        state_ = State::kAvatarArguments;
        AvatarArgument(byte);
        break;
      case State::kAvatarArguments:
        AvatarArgument(byte);
        break;
    }
  }
  return {buffer_.data(), static_cast<std::size_t>(out_ - buffer_.data())};
}

void Utf8CallerOutput::Reset() {
  state_ = State::kText;
  argumentsLeft_ = 0;
}

void Utf8CallerOutput::Glyph(std::uint8_t byte) {
  const Utf8Glyph& glyph = kGlyphs[byte];
  std::memcpy(out_, glyph.bytes.data(), 3);
  out_ += glyph.size;
}

void Utf8CallerOutput::Text(std::uint8_t byte) {
  const Utf8Glyph& glyph = kText[byte];
  if (glyph.size == 0) {
    Opening(byte);
    return;
  }
  std::memcpy(out_, glyph.bytes.data(), 3);
  out_ += glyph.size;
}

void Utf8CallerOutput::Opening(std::uint8_t byte) {
  switch (byte) {
    case kEscape:
      Raw(byte);
      state_ = State::kEscape;
      return;
    case kAvatarCommand:
      // Held until the command byte says whether it opens a code (else it is a glyph).
      state_ = State::kAvatarCommand;
      return;
    default:  // kAvatarRepeat
      Raw(byte);
      argumentsLeft_ = 2;
      state_ = State::kAvatarArguments;
      return;
  }
}

// After ESC: "[" opens a control sequence; the sysop's screen takes any other printable byte as
// if the "[" had come, and so does the translation (such bytes are ASCII either way).
void Utf8CallerOutput::Escape(std::uint8_t byte) {
  if (byte == '[') {
    Raw(byte);
    state_ = State::kCsi;
    return;
  }
  state_ = State::kCsi;
  Csi(byte);
}

// Parameters and intermediates (0x20-0x3F) up to a final byte (0x40-0x7E); any other byte ends
// the sequence and is text.
void Utf8CallerOutput::Csi(std::uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) {
    Raw(byte);
    if (byte >= 0x40) state_ = State::kText;
    return;
  }
  state_ = State::kText;
  Text(byte);
}

void Utf8CallerOutput::AvatarCommand(std::uint8_t byte) {
  if (byte == kAvatarPattern) {
    Raw(kAvatarCommand);
    Raw(byte);
    state_ = State::kAvatarPatternLength;
    return;
  }
  const int arguments = byte < kAvatarArguments.size() ? kAvatarArguments[byte] : -1;
  if (arguments < 0) {
    // No command: the sysop's screen shows the ^V as its glyph, and the byte as text.
    state_ = State::kText;
    Glyph(kAvatarCommand);
    Text(byte);
    return;
  }
  Raw(kAvatarCommand);
  Raw(byte);
  argumentsLeft_ = static_cast<std::size_t>(arguments);
  state_ = argumentsLeft_ == 0 ? State::kText : State::kAvatarArguments;
}

// A parameter of an AVATAR code: a control byte as it is, any other as the glyph a CP437
// terminal that knows no AVATAR would show.
void Utf8CallerOutput::AvatarArgument(std::uint8_t byte) {
  if (byte < 0x20) {
    Raw(byte);
  } else {
    Glyph(byte);
  }
  if (--argumentsLeft_ == 0) state_ = State::kText;
}

std::optional<std::uint8_t> Cp437UpperHalfCode(char32_t codePoint) {
  const auto found = std::lower_bound(
      kUpperHalfByCodePoint.begin(), kUpperHalfByCodePoint.end(), codePoint,
      [](const std::pair<char32_t, std::uint8_t>& entry, char32_t cp) { return entry.first < cp; });
  if (found == kUpperHalfByCodePoint.end() || found->first != codePoint) return std::nullopt;
  return found->second;
}

std::optional<std::uint8_t> Utf8CallerKeys::Feed(std::uint8_t byte) {
  if (continuationsLeft_ > 0 && (byte & 0xC0) == 0x80) {
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--continuationsLeft_ > 0) return std::nullopt;
    const bool surrogate = codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF;
    if (codePoint_ < least_ || surrogate) return std::nullopt;
    return Cp437UpperHalfCode(codePoint_);
  }
  // A character cut off by this byte is dropped; the byte starts afresh.
  continuationsLeft_ = 0;
  if (byte < 0x80) return byte;
  if (byte >= 0xC2 && byte <= 0xDF) {
    codePoint_ = byte & 0x1F;
    continuationsLeft_ = 1;
    least_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    codePoint_ = byte & 0x0F;
    continuationsLeft_ = 2;
    least_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    codePoint_ = byte & 0x07;
    continuationsLeft_ = 3;
    least_ = 0x10000;
  }
  // A stray continuation byte, or a lead byte no character starts with, is dropped.
  return std::nullopt;
}

void Utf8CallerKeys::Reset() {
  continuationsLeft_ = 0;
}

}  // namespace nimb
