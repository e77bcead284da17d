// The caller's character set on the line. The door speaks CP437; a caller whose terminal takes
// UTF-8 (most SSH and telnet clients today) gets the same glyphs the sysop's screen shows, and
// its keys come back as CP437 codes. Only the line is translated: the local screen, the logs
// and the files keep CP437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimb {

enum class CallerCharset { kCp437, kUtf8 };

// `cp437` or `utf-8` (also `utf8`), letter case ignored; nullopt for anything else.
std::optional<CallerCharset> ParseCallerCharset(std::string_view value);

// The door's output to a UTF-8 caller: each CP437 character of the text as its glyph in UTF-8,
// the glyph table of the sysop's screen. What is not text goes out as it is: ANSI escape
// sequences, the AVATAR codes (^L, ^Y, ^V and their parameters, whose printable bytes a CP437
// terminal would show and so are glyphs too), and the controls the sysop's screen carries out
// (BEL, BS, LF, CR). Every other control byte is drawn as a glyph on the sysop's screen, and so
// goes out as that glyph; NUL, which the sysop's screen shows as a blank, as a blank.
class Utf8CallerOutput {
 public:
  // Translates the next bytes of the stream; a sequence may run on from one call into the next.
  // The answer stays valid until the next call.
  std::string_view Translate(const std::uint8_t* bytes, std::size_t n);
  // Forgets a sequence begun and not finished (the line was taken again after a program).
  void Reset();

 private:
  enum class State { kText, kEscape, kCsi, kAvatarCommand, kAvatarPatternLength, kAvatarArguments };

  // A byte of text; Opening for ESC, ^V and ^Y, which begin a sequence or a code.
  void Text(std::uint8_t byte);
  void Opening(std::uint8_t byte);
  void Escape(std::uint8_t byte);
  void Csi(std::uint8_t byte);
  void AvatarCommand(std::uint8_t byte);
  void AvatarArgument(std::uint8_t byte);
  // Appends the glyph of a byte in UTF-8.
  void Glyph(std::uint8_t byte);
  // Appends a byte as it is.
  void Raw(std::uint8_t byte) { *out_++ = static_cast<char>(byte); }

  State state_ = State::kText;
  // The parameter bytes an AVATAR code still takes.
  std::size_t argumentsLeft_ = 0;
  // What Translate answers, and where it writes next.
  std::vector<char> buffer_;
  char* out_ = nullptr;
};

// The keys of a UTF-8 caller: each character as its CP437 code, from bytes as they arrive (a
// character may be split across reads). A character that CP437 has not in its upper half is
// dropped, and so are the glyphs of the control codes (a smiling face must not arrive as
// Ctrl-A), malformed and overlong forms; ASCII passes as it is.
class Utf8CallerKeys {
 public:
  // The CP437 code that `byte` completes, if it completes one.
  std::optional<std::uint8_t> Feed(std::uint8_t byte);
  void Reset();

 private:
  char32_t codePoint_ = 0;
  int continuationsLeft_ = 0;
  char32_t least_ = 0;  // the smallest code point the form may stand for
};

// The CP437 code of a code point of the upper half (0x80 to 0xFF); nullopt when CP437 lacks it.
std::optional<std::uint8_t> Cp437UpperHalfCode(char32_t codePoint);

}  // namespace nimb
