// toml++ 3.3's test for non-ASCII whitespace reaches a branch it marks unreachable (undefined
// behaviour) for most code points it is asked about from U+00A1 to U+0499 (Latin-1, Greek,
// Cyrillic), from U+2C5E to U+3057 but U+3000 and from U+FB26 to U+FEFE. It asks about every
// character in some places of a file: after a value, after a backslash in a string, in the
// whitespace a line-ending backslash trims. So before nimb.toml reaches toml++ each of those code
// points is written as something that says the same and that toml++ can test:
//   - in a string, the escape \uXXXX; a literal string holding one is written as the basic
//     string of the same text;
//   - in a comment, '?';
//   - anywhere else (where TOML takes no such character, so the file is wrong either way) and
//     after a backslash, U+FFFD, which toml++ reports as the mistake it is (the message is given
//     the code point back).
// Line breaks stay where they are, so toml++'s line numbers hold for the file as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimb {

// Whether toml++ 3.3 cannot say whether `c` is whitespace.
bool TomlCannotClassify(char32_t c);

inline constexpr std::string_view kTomlReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

struct EscapedToml {
  struct Replaced {
    std::size_t line;  // from 1
    char32_t codePoint;
  };

  std::string text;
  std::vector<Replaced> replaced;  // the code points written as U+FFFD, in the file's order

  // toml++'s message about `line`, with the code point it quotes as U+FFFD put back as written.
  std::string AsWritten(std::string message, std::size_t line) const;
};

// The text of a TOML file with every such code point written as above; a text without any is
// given back as it is.
EscapedToml EscapeUnclassifiableCodepoints(std::string_view toml);

}  // namespace nimb
