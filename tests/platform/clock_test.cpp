/*
 * Checks the conversion of milliseconds to BIOS ticks, then a simulated clock moved by hand and
 * the POSIX clock on the running system. The simulated clock starts at a chosen moment, and after
 * each move its date, ticks and elapsed time must agree. The POSIX clock's time cannot be known
 * beforehand, so its readings are held to ranges and its weekday to its date. For the idle tests a
 * pipe is watched, and input or a hangup is put on it before the wait begins.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/posix/posix_clock.h"
#include "platform/sim/sim_clock.h"

namespace nimb {
namespace {

constexpr std::uint64_t kHour = 3600000;
constexpr std::uint64_t kDay = 24 * kHour;

// A part of a tick is not counted: 54 ms is 0.98 of a tick and gives 0, 55 ms is 1.001 and gives
// 1. Whole days drop out, so a day and an hour gives the same as an hour.
TEST(ClockTicks, CountFromMidnightAtTheBiosRateAndWrapThere) {
  const struct {
    std::uint64_t milliseconds;
    std::uint32_t ticks;
  } cases[] = {
      {0, 0},
      {1, 0},
      {54, 0},
      {55, 1},               // one tick is about 54.9 ms
      {60000, 1092},         // a minute
      {kHour, 65543},        // 1573040 / 24 = 65543.33
      {12 * kHour, 786520},  // noon: half a day
      {kDay - 1, 1573039},   // the last tick of the day
      {kDay, 0},             // midnight again
      {kDay + kHour, 65543},
      {10 * kDay + 12 * kHour, 786520},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    EXPECT_EQ(TicksFromMilliseconds(c.milliseconds), c.ticks);
  }
  // The constant is rounded down from 1092.39, so it matches for one minute but not for a
  // multiple: ten minutes are 10923 ticks, not 10920.
  EXPECT_EQ(TicksFromMilliseconds(60000), kTicksPerMinute);
}

// The weekday is not set here, yet the tests expect the right one, so SimClock has to get it from
// the date.
DateTime At(int year, int month, int day, int hour, int minute, int second, int hundredths = 0) {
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

std::string Text(const DateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d wd%d %02d:%02d:%02d.%02d", t.year, t.month,
                t.day, t.weekday, t.hour, t.minute, t.second, t.hundredths);
  return text;
}

TEST(SimClock, StartsOnAMondayAfternoonInDecember) {
  SimClock clock;
  EXPECT_EQ(Text(clock.Now()), "2026-12-21 wd1 14:05:09.00");
  EXPECT_EQ(clock.Ticks(), 923232u);  // 50709000 ms since midnight
  // Elapsed time counts from the clock's construction, not from midnight as the ticks do.
  EXPECT_EQ(clock.ElapsedMilliseconds(), 0u);
}

// Ticks start again at midnight while elapsed time runs on. From 23:59:59.50, 600 ms lead to
// 00:00:00.10 on the next day; those 100 ms are 1.82 ticks, so 1 is expected.
TEST(SimClock, AdvanceMovesTicksAndTheDateTogether) {
  const struct {
    const char* name;
    DateTime start;
    std::uint64_t advance;
    std::string now;
    std::uint32_t ticks;
  } cases[] = {
      {"a second", At(2026, 12, 21, 14, 5, 9), 1000, "2026-12-21 wd1 14:05:10.00", 923250},
      {"hundredths", At(2026, 12, 21, 0, 0, 0, 50), 1234, "2026-12-21 wd1 00:00:01.73", 31},
      {"an hour from midnight", At(2026, 12, 21, 0, 0, 0), kHour, "2026-12-21 wd1 01:00:00.00",
       65543},
      {"over midnight", At(2026, 12, 21, 23, 59, 59, 50), 600, "2026-12-22 wd2 00:00:00.10", 1},
      {"to midnight exactly", At(2026, 12, 21, 23, 0, 0), kHour, "2026-12-22 wd2 00:00:00.00", 0},
      {"over the year's end", At(2026, 12, 31, 23, 0, 0), 2 * kHour, "2027-01-01 wd5 01:00:00.00",
       65543},
      {"to a leap day", At(2028, 2, 28, 12, 0, 0), kDay, "2028-02-29 wd2 12:00:00.00", 786520},
      {"past a leap day", At(2028, 2, 28, 12, 0, 0), 2 * kDay, "2028-03-01 wd3 12:00:00.00",
       786520},
      {"a week", At(2026, 12, 21, 14, 5, 9), 7 * kDay, "2026-12-28 wd1 14:05:09.00", 923232},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimClock clock(c.start);
    clock.Advance(c.advance);
    EXPECT_EQ(Text(clock.Now()), c.now);
    EXPECT_EQ(clock.Ticks(), c.ticks);
    EXPECT_EQ(clock.ElapsedMilliseconds(), c.advance);
  }
}

TEST(SimClock, WaitsPassAtOnceAndAddUp) {
  SimClock clock(At(2026, 12, 21, 0, 0, 0));
  clock.Delay(250);
  clock.Idle(750);
  clock.Delay(0);
  EXPECT_EQ(clock.ElapsedMilliseconds(), 1000u);
  EXPECT_EQ(Text(clock.Now()), "2026-12-21 wd1 00:00:01.00");
  EXPECT_EQ(clock.Ticks(), 18u);
}

TEST(PosixClock, TicksStayWithinADay) {
  PosixClock clock;
  EXPECT_LT(clock.Ticks(), kTicksPerDay);
}

TEST(PosixClock, NowGivesAValidLocalDateAndTime) {
  PosixClock clock;
  const DateTime now = clock.Now();
  SCOPED_TRACE(Text(now));
  // A year still counted from 1900, such as 126, would fail here.
  EXPECT_GE(now.year, 2020);
  EXPECT_LE(now.year, 2200);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_GE(now.hour, 0);
  EXPECT_LE(now.hour, 23);
  EXPECT_GE(now.minute, 0);
  EXPECT_LE(now.minute, 59);
  EXPECT_GE(now.second, 0);
  EXPECT_LE(now.second, 59);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
  // The weekday belongs to the date.
  tm date{};
  date.tm_year = now.year - 1900;
  date.tm_mon = now.month - 1;
  date.tm_mday = now.day;
  date.tm_hour = 12;
  // timegm fills in the weekday and carries impossible dates over, so 31 February would turn into
  // a day in March. It reads the fields as UTC, so the local time zone cannot shift the day.
  timegm(&date);
  EXPECT_EQ(date.tm_mday, now.day);  // a day that the month has
  EXPECT_EQ(now.weekday, date.tm_wday);
}

// A pipe standing for the caller's line or the sysop's keyboard.
class PosixClockIdle : public ::testing::Test {
 protected:
  PosixClockIdle() {
    EXPECT_EQ(pipe(fds_), 0);
    clock.WatchDescriptor(fds_[0]);
  }
  ~PosixClockIdle() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }

  int readEnd() const { return fds_[0]; }
  void CloseWriteEnd() {
    close(fds_[1]);
    // Keeps the destructor from closing the same number twice.
    fds_[1] = -1;
  }
  void Send(char c) { ASSERT_EQ(write(fds_[1], &c, 1), 1); }

  PosixClock clock;
  int fds_[2] = {-1, -1};
};

// Were the wait not cut short by the input, these would block for ten seconds each; the test
// runner's timeout catches a wait that never ends.
TEST_F(PosixClockIdle, ReturnsWhenAWatchedDescriptorHasInputAndLeavesItThere) {
  Send('k');
  clock.Delay(0);
  clock.Idle(0);
  clock.Idle(10000);
  // Returns as promptly as the first wait only because that one left the byte in the pipe.
  clock.Idle(10000);
  char got = 0;
  ASSERT_EQ(read(readEnd(), &got, 1), 1);
  EXPECT_EQ(got, 'k');
}

TEST_F(PosixClockIdle, ReturnsWhenTheOtherSideHangsUp) {
  CloseWriteEnd();
  // Nothing was written, so only the end of file made by closing the sole write end can cut this
  // wait short.
  clock.Idle(10000);
  char got = 0;
  EXPECT_EQ(read(readEnd(), &got, 1), 0);
}

}  // namespace
}  // namespace nimb
