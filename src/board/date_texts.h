// Date and time texts of the call: today and now from the clock, and dates in the caller's
// preferred format with the month names of the caller's language.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class CallerRecord;
class Clock;
class LanguageTexts;

class DateTexts {
 public:
  DateTexts(Clock& clock, const CallerRecord& caller, const LanguageTexts& language)
      : clock_(clock), caller_(caller), language_(language) {}

  // MM-DD-YY.
  ShortStr TodayText() const;
  // HH:MM, then :SS and .hh when asked.
  ShortStr TimeText(bool withSeconds, bool withHundredths = false) const;
  // FormatDate with the caller's preference and the language's month names.
  ShortStr FormatDate(std::string_view date, std::uint8_t format) const;

 private:
  Clock& clock_;
  const CallerRecord& caller_;
  const LanguageTexts& language_;
};

}  // namespace nimb
