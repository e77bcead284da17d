// Time-keeping and carrier watch on virtual time: minutes charged, warnings, the end of the
// caller's time, frozen time, the carrier, midnight, and the sysop's minute keys.
#include <gtest/gtest.h>

#include "harness/console_rig.h"

namespace nimb::test {
namespace {

// These tests run the door on a simulated clock and check what its timer does to the time record,
// the output, the log and the status line. Some block in a key read or a pause and let virtual
// time pass by itself, while others advance the clock by hand and call TimerTick directly.
// Settings in `board` and events on the clock are prepared before RunCall, or inside its body when
// they need the live door.
class TimeKeepingTest : public ::testing::Test, public ConsoleRig {
 protected:
  // Removing the inactivity handler leaves the time limit or the carrier watch to end the wait.
  // The door then ends from inside ReadKey, so the failure line is reached only if a key arrives.
  void WaitForever(ConsoleRig& d) {
    d.Inactivity.Handler = nullptr;
    d.Keys.ReadKey();
    ADD_FAILURE() << "a key came";
  }
};

TEST_F(TimeKeepingTest, FourMinutesLeftWarnAtThreeTwoOneThenEnd) {
  board.exitInfo.TimeLeftMinutes = 4;
  const int code = RunCall([&](ConsoleRig& d) { WaitForever(d); });
  EXPECT_EQ(code, 0);
  const std::string& sent = sim.line.sent;
  std::size_t at = 0;
  for (const char* warning : {"WARNING -- Time remaining: 3 minutes!\a\r\n",
                              "WARNING -- Time remaining: 2 minutes!\a\r\n",
                              "WARNING -- Time remaining: 1 minutes!\a\r\n",
                              "Sorry, daily time limit exceeded -- call back tomorrow.\r\n"}) {
    // Each search starts where the last text was found, so the texts must appear in this order.
    at = sent.find(warning, at);
    ASSERT_NE(at, std::string::npos) << warning;
  }
  const auto elapsed = sim.clock.ElapsedMilliseconds();
  EXPECT_GE(elapsed, 4u * 60000 - 1000);
  EXPECT_LT(elapsed, 4u * 60000 + 1000);
  const auto record = FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS"));
  EXPECT_EQ(record.TimeLeftMinutes, 0);
  EXPECT_EQ(record.MinutesUsedToday, 4);
}

// The door sleeps while it waits for a key, and still charges each minute at its tick: each
// warning comes within the tick in which its minute is due.
TEST_F(TimeKeepingTest, ASleepingDoorChargesEachMinuteAtItsTick) {
  board.exitInfo.TimeLeftMinutes = 4;
  std::vector<std::uint64_t> warnedAt;
  for (int minutes = 3; minutes >= 1; --minutes) {
    const std::string warning =
        "WARNING -- Time remaining: " + std::to_string(minutes) + " minutes!";
    // Registered before the call starts; it notes the virtual time at which the warning has gone
    // out to the line.
    sim.clock.When([this, warning] { return sim.line.sent.find(warning) != std::string::npos; },
                   [this, &warnedAt] { warnedAt.push_back(sim.clock.ElapsedMilliseconds()); });
  }
  std::uint32_t firstDueTick = 0;
  RunCall([&](ConsoleRig& d) {
    // The first charge is due when the rest of the current minute has passed, so ticks already
    // collected bring it nearer.
    firstDueTick = d.Time.LastTickCount + kTicksPerMinute - d.Time.MinuteTicks;
    WaitForever(d);
  });
  ASSERT_EQ(warnedAt.size(), 3u);
  const DateTime start = SimClock::DefaultStart();
  // Ticks are counted from midnight but elapsed time from the clock's start, so the start's time
  // of day has to be subtracted. A start at 14:05:00 would be 50,700,000 ms.
  const std::uint64_t startMs = ((start.hour * 60u + start.minute) * 60u + start.second) * 1000u;
  constexpr double kTickMs = 86400000.0 / kTicksPerDay;
  for (std::size_t i = 0; i < warnedAt.size(); ++i) {
    // The first millisecond of the tick at which the minute is due, from the start.
    const std::uint64_t tick = firstDueTick + i * kTicksPerMinute;
    // Adding the divisor less one rounds up, giving the first whole millisecond inside the tick.
    // The product needs the 64-bit `tick`; it would overflow 32 bits.
    const std::uint64_t dueMs = (tick * 86400000u + kTicksPerDay - 1) / kTicksPerDay - startMs;
    EXPECT_GE(warnedAt[i], dueMs) << "warning " << i;
    EXPECT_LT(static_cast<double>(warnedAt[i]), static_cast<double>(dueMs) + kTickMs)
        << "warning " << i;
  }
  // Waking at every tick would take over 4000 waits in four minutes, at 1092 ticks a minute.
  EXPECT_LT(sim.clock.Waits(), 300u) << "four minutes of waiting, asleep";
}

TEST_F(TimeKeepingTest, FrozenTimeChargesNothingButIdleTimeStillCounts) {
  RunCall([&](ConsoleRig& d) {
    d.State.TimeFrozen = true;
    d.Inactivity.Handler = nullptr;
    for (int i = 0; i < 10; ++i) d.Keys.Pause(60000);
    EXPECT_EQ(d.Record().TimeLeftMinutes, 60);
    // Ten minutes are 10920 ticks; the 20 allow for small losses at the edges of the pauses.
    EXPECT_GT(d.Time.IdleTicks, 10 * 1092 - 20);
    d.State.TimeFrozen = false;
    // Just over one minute, so exactly one is charged. A lower result would mean the frozen
    // minutes had been charged afterwards.
    d.Keys.Pause(61000);
    EXPECT_EQ(d.Record().TimeLeftMinutes, 59);
  });
}

TEST_F(TimeKeepingTest, LostCarrierEndsTheDoorWithItsLogLine) {
  // The loss comes five seconds in, and the bound below gives the door one second to notice it.
  sim.clock.At(5000, [&] { sim.line.DropCarrier(); });
  const int code = RunCall([&](ConsoleRig& d) { WaitForever(d); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(sim.os.ReadFile("RA/RA.LOG").find("Carrier lost.\r\n"), std::string::npos);
  EXPECT_LT(sim.clock.ElapsedMilliseconds(), 6000u);
}

TEST_F(TimeKeepingTest, LocalCallerIsNeverDisconnectedByTheCarrierWatch) {
  board.exitInfo.BaudRate = 0;
  RunCall([&](ConsoleRig& d) {
    d.Inactivity.Handler = nullptr;
    d.Keys.Pause(30000);
    EXPECT_TRUE(d.LocalMode());
  });
  EXPECT_EQ(sim.os.ReadFile("RA/RA.LOG").find("Carrier lost."), std::string::npos);
}

TEST_F(TimeKeepingTest, TheIntervalAcrossMidnightIsNotCounted) {
  DateTime late = SimClock::DefaultStart();
  late.hour = 23;
  late.minute = 59;
  late.second = 30;
  sim.clock = SimClock(late);
  RunCall([&](ConsoleRig& d) {
    d.Inactivity.Handler = nullptr;
    // Brings the door's last tick count up to 23:59:30, so the next interval is the one that
    // crosses midnight.
    d.Time.TimerTick();
    const auto ticksBefore = d.Time.MinuteTicks;
    sim.clock.Advance(60000);  // a minute passes without a poll, across midnight
    d.Time.TimerTick();
    // The tick count starts again at midnight, so the two readings give no usable difference and
    // the interval is dropped. Counting resumes with the next second.
    EXPECT_EQ(d.Time.MinuteTicks, ticksBefore);
    EXPECT_EQ(d.Record().TimeLeftMinutes, 60);
    sim.clock.Advance(1000);
    d.Time.TimerTick();
    EXPECT_GT(d.Time.MinuteTicks, ticksBefore);
  });
}

TEST_F(TimeKeepingTest, AForcedMinuteChargesExactlyOneAndCallsTheHook) {
  RunCall([&](ConsoleRig& d) {
    std::vector<std::uint16_t> calls;
    d.Time.MinuteHook = [&](std::uint16_t left) { calls.push_back(left); };
    // A full minute is already collected, so the next tick charges it without the clock moving.
    // The hook receives the minutes left after the charge, 59.
    d.Time.MinuteTicks = 1092;
    d.Time.TimerTick();
    EXPECT_EQ(calls, std::vector<std::uint16_t>{59});
    EXPECT_EQ(d.Record().TimeLeftMinutes, 59);
    EXPECT_EQ(d.Record().MinutesUsedToday, 1);
  });
}

TEST_F(TimeKeepingTest, AdjustTimeMovesMinutesBothWays) {
  RunCall([&](ConsoleRig& d) {
    d.Time.AdjustTime(3);
    EXPECT_EQ(d.Record().TimeLeftMinutes, 63);
    // Used minutes are signed and may fall below zero, so that used and remaining still add up to
    // the initial 60.
    EXPECT_EQ(d.Record().MinutesUsedToday, -3);
    d.Time.AdjustTime(-5);
    EXPECT_EQ(d.Record().TimeLeftMinutes, 58);
    EXPECT_EQ(d.Record().MinutesUsedToday, 2);
    d.Time.AdjustTime(0);
    EXPECT_EQ(d.Record().TimeLeftMinutes, 58);
  });
}

TEST_F(TimeKeepingTest, PageOneShowsTheTimeAtOnceAndPageFourItsClockOnceAMinute) {
  board.exitInfo.StatusLineMode = 1;
  RunCall([&](ConsoleRig& d) {
    auto row = [&](int y, int from, int n) {
      std::string text;
      for (int x = from; x < from + n; ++x) text += static_cast<char>(d.Video.At(x, y).character);
      return text;
    };
    d.Time.AdjustTime(1);
    EXPECT_EQ(row(24, 22, 10), "61 mins   ");
    d.Record().WantsChat = 1;
    d.Time.TimerTick();
    EXPECT_EQ(row(24, 56, 12), "[WANTS CHAT]");
    EXPECT_NE(d.Video.At(56, 24).attribute & 0x80, 0);
    d.Status.SetStatusLine(4, StatusRedraw::Forced);
    d.Time.TimerTick();
    EXPECT_EQ(row(23, 67, 12), "[Time:14:05]");
    sim.clock.Advance(30000);
    // Plants a marker over the clock's first character; any redraw would replace it. It survives
    // 30 seconds, and after 70 the new minute is drawn over it.
    d.Video.At(67, 23).character = '?';
    d.Time.TimerTick();
    EXPECT_EQ(d.Video.At(67, 23).character, '?');  // not yet rewritten
    sim.clock.Advance(40000);
    d.Time.TimerTick();
    EXPECT_EQ(row(23, 67, 12), "[Time:14:06]");
  });
}

}  // namespace
}  // namespace nimb::test
