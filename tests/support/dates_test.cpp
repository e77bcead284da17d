/*
 * Checks the text made from a DateTime for today's date and the time, and the rewriting of a
 * month-day-year text by FormatDate. At builds the clock values, and Format calls FormatDate with
 * English month names. FormatDate takes its month names from a callback, so the later tests pass
 * their own to see what it asks for and how it uses the answer.
 */
#include "support/dates.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nimb {
namespace {

// Fields left out are zero, so a bare date means midnight. Nothing is range-checked here.
DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
            int hundredths = 0) {
  DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  return t;
}

constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

ShortStr EnglishMonth(int month) {
  if (month < 1 || month > 12) return ShortStr("???");
  return ShortStr(kMonthNames[month - 1]);
}

std::string Format(std::string_view date, std::uint8_t format, std::uint8_t preferred = 0) {
  return FormatDate(date, format, preferred, EnglishMonth).str();
}

// The year is cut to its last two digits, so 2000 and 2100 both end in "00".
TEST(TodayText, WritesMonthDayAndTwoDigitYear) {
  const struct {
    DateTime now;
    std::string expected;
  } cases[] = {
      {At(1993, 12, 25), "12-25-93"}, {At(2005, 1, 2), "01-02-05"},  {At(2000, 10, 31), "10-31-00"},
      {At(1999, 9, 9), "09-09-99"},   {At(2100, 6, 15), "06-15-00"}, {At(1980, 1, 1), "01-01-80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(TodayText(c.now).str(), c.expected);
  }
}

// The two flags are independent: with hundredths alone, the 03 in "09:05.03" is hundredths, and
// the 7 seconds are dropped.
TEST(TimeText, WritesHoursAndMinutesWithSecondsAndHundredthsOnRequest) {
  const struct {
    DateTime now;
    bool withSeconds;
    bool withHundredths;
    std::string expected;
  } cases[] = {
      {At(1993, 1, 1, 9, 5, 7, 3), false, false, "09:05"},
      {At(1993, 1, 1, 9, 5, 7, 3), true, false, "09:05:07"},
      {At(1993, 1, 1, 9, 5, 7, 3), true, true, "09:05:07.03"},
      {At(1993, 1, 1, 9, 5, 7, 3), false, true, "09:05.03"},
      {At(1993, 1, 1, 0, 0, 0, 0), true, true, "00:00:00.00"},
      {At(1993, 1, 1, 23, 59, 59, 99), true, true, "23:59:59.99"},
      {At(1993, 1, 1, 12, 30, 45, 50), true, false, "12:30:45"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(TimeText(c.now, c.withSeconds, c.withHundredths).str(), c.expected);
  }
}

// Formats 1 to 3 reorder the two-character pieces and end in a blank, which makes a full date 9
// characters, as long as "25-Dec-93". With "12-25" there is no sixth character, so format 4 loses
// both dashes and gives "25Dec", while format 1 still writes its own.
TEST(FormatDate, WritesEachFormatFromTheInputPieces) {
  const struct {
    std::string date;
    std::uint8_t format;
    std::string expected;
  } cases[] = {
      {"12-25-93", 1, "25-12-93 "},
      {"12-25-93", 2, "12-25-93 "},
      {"12-25-93", 3, "93-12-25 "},
      {"12-25-93", 4, "25-Dec-93"},
      {"01-05-00", 1, "05-01-00 "},
      {"01-05-00", 3, "00-01-05 "},
      {"01-05-00", 4, "05-Jan-00"},
      // No check of the day against the month's length.
      {"02-31-93", 2, "02-31-93 "},
      {"02-31-93", 4, "31-Feb-93"},
      // The pieces are copied as they stand, blanks included.
      {" 1-05-93", 2, " 1-05-93 "},
      {" 1-05-93", 4, "05-Jan-93"},
      {"+1-05-93", 1, "05-+1-93 "},
      // Format 4 takes its dashes from the input's sixth character.
      {"12/25/93", 4, "25/Dec/93"},
      // Only the first 8 characters count.
      {"12-25-93 and more", 2, "12-25-93 "},
      {"12-25-931", 4, "25-Dec-93"},
      // A year that cannot be read counts as 0 and passes.
      {"12-25-xx", 1, "25-12-xx "},
      {"12-25-9", 4, "25-Dec-9"},
      {"12-25", 1, "25-12- "},
      {"12-25", 4, "25Dec"},
      {"12-25-", 4, "25-Dec-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("date \"" + c.date + "\" format " + std::to_string(c.format));
    EXPECT_EQ(Format(c.date, c.format), c.expected);
  }
}

// Pieces are taken by position: "1--05-93" has the month "1-", which is no number. The year "-1"
// in "12-25--1" is refused although an unreadable year passes. Two trailing blanks bring "Invalid"
// to 9 characters as well.
TEST(FormatDate, GivesInvalidForAnUnreadableDateInEveryFormat) {
  const std::string dates[] = {
      "13-01-93", "00-10-93", "12-00-93", "12-32-93", "12-25--1", "ab-cd-ef", "1-2",
      "1",        "",         "12",       "12-",      "12-3x-93", "-1-05-93", "1--05-93",
  };
  for (const auto& date : dates) {
    for (std::uint8_t format = 0; format <= 5; ++format) {
      SCOPED_TRACE("date \"" + date + "\" format " + std::to_string(format));
      EXPECT_EQ(Format(date, format, 1), "Invalid  ");
    }
  }
}

// The preference counts only when the format is 0. Format 5 with preference 1 still gives the
// named month, as does format 0 with a preference of 0, 5 or 255.
TEST(FormatDate, ChoosesTheCallersPreferenceForZeroAndTheNamedMonthOtherwise) {
  const struct {
    std::uint8_t format;
    std::uint8_t preferred;
    std::string expected;
  } cases[] = {
      {0, 1, "25-12-93 "},   {0, 2, "12-25-93 "}, {0, 3, "93-12-25 "},   {0, 4, "25-Dec-93"},
      {0, 0, "25-Dec-93"},   {0, 5, "25-Dec-93"}, {0, 255, "25-Dec-93"}, {5, 1, "25-Dec-93"},
      {255, 2, "25-Dec-93"}, {2, 1, "12-25-93 "}, {1, 3, "25-12-93 "},   {4, 1, "25-Dec-93"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format) + " preferred " +
                 std::to_string(c.preferred));
    EXPECT_EQ(Format("12-25-93", c.format, c.preferred), c.expected);
  }
}

TEST(FormatDate, AsksForTheNameOfTheDatesMonth) {
  for (int month = 1; month <= 12; ++month) {
    // The leading zero keeps the pieces in place: "1-15-93" would give "1-" as the month.
    const std::string twoDigits = (month < 10 ? "0" : "") + std::to_string(month);
    SCOPED_TRACE(twoDigits);
    std::vector<int> asked;
    const MonthNameFn recorder = [&asked](int m) {
      asked.push_back(m);
      return ShortStr("M" + std::to_string(m));
    };
    const ShortStr text = FormatDate(twoDigits + "-15-93", 4, 0, recorder);
    EXPECT_EQ(text.str(), "15-M" + std::to_string(month) + "-93");
    // The braces make a list of one element, so this also proves that the name is asked for just
    // once.
    EXPECT_EQ(asked, std::vector<int>{month});
  }
}

// The name goes in uncut and unpadded, so the result can be longer than 9 characters, and an empty
// name leaves its two dashes side by side.
TEST(FormatDate, TakesTheMonthNameAsTheLanguageSpellsIt) {
  const MonthNameFn german = [](int month) {
    return month == 3 ? ShortStr("M\x84rz") : ShortStr("Dezember");
  };
  EXPECT_EQ(FormatDate("03-01-94", 4, 0, german).str(), "01-M\x84rz-94");
  EXPECT_EQ(FormatDate("12-24-94", 4, 0, german).str(), "24-Dezember-94");
  const MonthNameFn empty = [](int) { return ShortStr(); };
  EXPECT_EQ(FormatDate("12-24-94", 4, 0, empty).str(), "24--94");
}

}  // namespace
}  // namespace nimb
