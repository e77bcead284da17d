/*
 * Writes clock values as fixed-width texts and rearranges MM-DD-YY dates into the caller's format.
 * FormatDate cuts the date into pieces by position, checks them as numbers, settles the format and
 * then joins the original characters, so digits are not rewritten. The pieces are views into the
 * date passed in and live no longer than it does.
 */
#include "support/dates.h"

#include "support/text.h"

namespace nimb {

namespace {

constexpr std::uint8_t kNamedMonthFormat = 4;

// Two digits with a leading zero; the clock's fields are always 0..99 where this is used.
ShortStr TwoDigits(int n) {
  return PadLeft(NumToText(n), 2, '0');
}

// Up to `count` characters from the 1-based position `first`; fewer, or none, when the text is
// shorter.
std::string_view Chars(std::string_view s, std::size_t first, std::size_t count) {
  // `first` must be at least 1. The test keeps substr from throwing when the start lies beyond the
  // text.
  if (first > s.size()) return {};
  return s.substr(first - 1, count);
}

struct DatePieces {
  std::string_view month;
  std::string_view day;
  std::string_view year;
};

// Goes by position alone; the characters at positions 3 and 6 are not checked, so 07/04/93 splits
// like 07-04-93.
DatePieces SplitDate(std::string_view date) {
  return {Chars(date, 1, 2), Chars(date, 4, 2), Chars(date, 7, 2)};
}

// No check of the day against the month's length: 02-31-93 passes.
bool IsValidDate(const DatePieces& pieces) {
  const std::int32_t month = TextToNum(pieces.month);
  const std::int32_t day = TextToNum(pieces.day);
  const std::int32_t year = TextToNum(pieces.year);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 0 && year <= 99;
}

// A format of 0 gives way to `preferred`, but one above 4 does not: 9 with preferred 2 gives 4,
// and 0 with preferred 2 gives 2.
std::uint8_t EffectiveFormat(std::uint8_t format, std::uint8_t preferred) {
  const std::uint8_t chosen = format == 0 ? preferred : format;
  return (chosen == 0 || chosen > kNamedMonthFormat) ? kNamedMonthFormat : chosen;
}

ShortStr Joined(std::string_view first, std::string_view second, std::string_view third) {
  ShortStr result(first);
  result += '-';
  result += second;
  result += '-';
  result += third;
  result += ' ';
  return result;
}

// Takes the separators from the date itself: 07-04-93 gives "04-", the month's name and "-93". No
// trailing blank is added, unlike in Joined.
ShortStr WithMonthName(std::string_view date, const DatePieces& pieces,
                       const MonthNameFn& monthName) {
  ShortStr result(Chars(date, 4, 3));
  result += monthName(TextToNum(pieces.month));
  result += Chars(date, 6, 3);
  return result;
}

}  // namespace

ShortStr TodayText(const DateTime& now) {
  // The second modulo keeps a negative year within 0 to 99; 2005 gives 5, written as 05.
  const int year = ((now.year % 100) + 100) % 100;
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(year);
}

ShortStr TimeText(const DateTime& now, bool withSeconds, bool withHundredths) {
  ShortStr result = TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
  if (withSeconds) result += ":" + TwoDigits(now.second);
  if (withHundredths) result += "." + TwoDigits(now.hundredths);
  return result;
}

ShortStr FormatDate(std::string_view date, std::uint8_t format, std::uint8_t preferred,
                    const MonthNameFn& monthName) {
  // Whatever follows the eighth character is ignored.
  const std::string_view cut = date.substr(0, 8);
  const DatePieces pieces = SplitDate(cut);
  // Must come before the formats, since the month number goes to `monthName`, which expects 1 to
  // 12. The two blanks make nine characters, as long as a full date in formats 1 to 3.
  if (!IsValidDate(pieces)) return ShortStr("Invalid  ");
  switch (EffectiveFormat(format, preferred)) {
    case 1:
      return Joined(pieces.day, pieces.month, pieces.year);
    case 2:
      return Joined(pieces.month, pieces.day, pieces.year);
    case 3:
      return Joined(pieces.year, pieces.month, pieces.day);
    default:
      return WithMonthName(cut, pieces, monthName);
  }
}

}  // namespace nimb
