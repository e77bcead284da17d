// The numbered texts of the door: from the caller's language file, else the built-in English
// defaults.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

// The built-in default of text n; empty when n has none.
std::string_view DefaultLanguageText(std::uint16_t n);
// How many texts have a built-in default.
std::size_t DefaultLanguageTextCount();

class LanguageTexts {
 public:
  // Text n: the language file's text when it has one, else the built-in default.
  ShortStr LanguageText(std::uint16_t n) const;

  // The name of the language in use, shown on the status line.
  const ShortStr& LanguageName() const { return languageName_; }

 private:
  ShortStr languageName_{"Default", 20};
};

}  // namespace nimb
