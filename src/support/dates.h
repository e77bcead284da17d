// Date and time texts in the formats the logs, the caller record and the screens use.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "support/date_time.h"
#include "support/short_str.h"

namespace nimb {

// MM-DD-YY.
ShortStr TodayText(const DateTime& now);
// HH:MM, then :SS and .hh when asked.
ShortStr TimeText(const DateTime& now, bool withSeconds, bool withHundredths);

// Month name for 1-12 (the language texts 384-395).
using MonthNameFn = std::function<ShortStr(int month)>;

// Formats an MM-DD-YY date: 1 DD-MM-YY, 2 MM-DD-YY, 3 YY-MM-DD (each with a trailing blank),
// 4 DD-Mon-YY; 0 means `preferred` (the caller's own); 0 there or above 4 means 4. An invalid
// date gives "Invalid  ".
ShortStr FormatDate(std::string_view date, std::uint8_t format, std::uint8_t preferred,
                    const MonthNameFn& monthName);

}  // namespace nimb
