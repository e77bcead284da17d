/*
 * Turns elapsed clock ticks into charged minutes. TimerTick adds the ticks since the last look to
 * MinuteTicks, then tests signal and carrier, and last lets ChargeMinutes take whole minutes out.
 * AdjustTime moves the same record fields and runs a TimerTick after each step. LastTickCount is
 * the shared baseline, from which TicksUntilDue tells a wait how long it may sleep.
 */
#include "console/time_keeping.h"

#include <algorithm>

#include "board/caller_record.h"
#include "board/door_log.h"
#include "board/door_state.h"
#include "board/signal_watch.h"
#include "console/status_line.h"
#include "platform/clock.h"
#include "support/failures.h"
#include "terminal/comm_port.h"

namespace nimb {

namespace {

constexpr std::uint16_t kTicksPerCharge = 1092;
constexpr std::uint16_t kTimeGoneBelowZero = 60000;

}  // namespace

void TimeKeeping::AccumulateTicks() {
  const std::uint32_t now = parts_.clock.Ticks();
  // The first call, with LastTickCount still 0, only sets the baseline. When the count restarts at
  // midnight, now is the smaller value and that interval is dropped instead of wrapping into a
  // huge one.
  if (now > LastTickCount && LastTickCount > 0) {
    const auto d = static_cast<std::uint16_t>(now - LastTickCount);
    if (parts_.state.IdleCountingOn) IdleTicks = static_cast<std::uint16_t>(IdleTicks + d);
    if (!parts_.state.TimeFrozen) MinuteTicks = static_cast<std::uint16_t>(MinuteTicks + d);
  }
  LastTickCount = now;
}

void TimeKeeping::TimerTick() {
  AccumulateTicks();
  // A signal ends the door as a signal, also where this runs outside the heartbeat; the line
  // then reports no carrier, which is no lost carrier of its own.
  parts_.signals.CheckSignal();
  if (!parts_.port.LocalMode && !parts_.port.CarrierPresent()) {
    if (!parts_.signals.Pending()) parts_.log.WriteDoorLog("Carrier lost.");
    EndDoor(0);
  }
  ChargeMinutes();
  parts_.status.RefreshTimeFields(LastTickCount);
}

void TimeKeeping::ChargeMinutes() {
  ExitInfoRecord& record = parts_.caller.Record;
  while (MinuteTicks >= kTicksPerCharge) {
    // 2500 ticks charge two minutes and leave 316. The ticks come off before the hook runs, so a
    // hook that calls TimerTick again cannot charge the same minute twice.
    MinuteTicks = static_cast<std::uint16_t>(MinuteTicks - kTicksPerCharge);
    record.TimeLeftMinutes = static_cast<std::uint16_t>(record.TimeLeftMinutes - 1);
    record.MinutesUsedToday = static_cast<std::int16_t>(record.MinutesUsedToday + 1);
    if (MinuteHook) MinuteHook(record.TimeLeftMinutes);
    parts_.status.Redraw();
    // The count is unsigned: 0 less 1 is 65535, so values above 60000 stand for minutes below
    // zero.
    if (record.TimeLeftMinutes == 0 || record.TimeLeftMinutes > kTimeGoneBelowZero) EndDoor(0);
  }
}

std::uint32_t TimeKeeping::TicksUntilDue() const {
  std::uint32_t ticks = parts_.status.TicksUntilTimeFieldChanges(LastTickCount);
  if (!parts_.state.TimeFrozen) {
    ticks = std::min<std::uint32_t>(
        ticks, MinuteTicks >= kTicksPerCharge ? 0 : kTicksPerCharge - MinuteTicks);
  }
  if (parts_.state.IdleCountingOn) {
    const auto idle = static_cast<std::uint16_t>(IdleTicks - IdleTicksChecked);
    // The inactivity check needs more than a full minute, hence the extra tick: an idle count of
    // exactly one minute still gives 1.
    ticks = std::min<std::uint32_t>(ticks, idle > kTicksPerMinute ? 0 : kTicksPerMinute + 1 - idle);
  }
  return ticks;
}

bool TimeKeeping::TimeUsedUp() const {
  const std::uint16_t left = parts_.caller.Record.TimeLeftMinutes;
  return left == 0 || left > kTimeGoneBelowZero;
}

void TimeKeeping::AdjustTime(std::int16_t n) {
  ExitInfoRecord& record = parts_.caller.Record;
  for (; n > 0; --n) {
    record.TimeLeftMinutes = static_cast<std::uint16_t>(record.TimeLeftMinutes + 1);
    record.MinutesUsedToday = static_cast<std::int16_t>(record.MinutesUsedToday - 1);
    TimerTick();
  }
  for (; n < 0; ++n) {
    record.TimeLeftMinutes = static_cast<std::uint16_t>(record.TimeLeftMinutes - 1);
    record.MinutesUsedToday = static_cast<std::int16_t>(record.MinutesUsedToday + 1);
    TimerTick();
  }
}

}  // namespace nimb
