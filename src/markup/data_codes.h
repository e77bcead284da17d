// The data codes: Ctrl-K and a character stands for system data, Ctrl-F and a character for the
// caller's data from the caller record, Ctrl-K ] and three digits for a language text.
#pragma once

#include <cstdint>

#include "board/language_numbers.h"
#include "support/short_str.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class Clock;
class DateTexts;
class LanguageTexts;
class Os;
class TextOutput;

// A data code's text is shown (a coloured language text then writes its colour), or only
// measured (for centring: nothing is written).
enum class DataUse { Show, Measure };

class DataCodes {
 public:
  // Where the data comes from: the caller's record, the language, the date texts and the clock,
  // the board's files; a coloured language text is written through the standard output.
  struct Parts {
    const CallerRecord& caller;
    const LanguageTexts& language;
    const DateTexts& dates;
    const BoardConfig& board;
    Os& os;
    Clock& clock;
    TextOutput& out;
  };
  explicit DataCodes(const Parts& parts) : parts_(parts) {}

  // What Ctrl-K and `code` stand for; empty for a code without data.
  ShortStr System(char code, DataUse use) const;
  // What Ctrl-F and `code` stand for; empty for a code without data.
  ShortStr Caller(char code, DataUse use) const;
  // A language text in a code's place: a coloured one is written out whole (so that its colour
  // takes effect on both sides) and stands for nothing.
  ShortStr LanguageText(TextNumber n) const;

  // A code's handler and its table, indexed by the code character (upper case).
  using Code = ShortStr (*)(const Parts&, DataUse);

 private:
  Parts parts_;
};

}  // namespace nimb
