/*
 * Turns the clock's ticks into minutes charged to the caller's record. TimerTick runs the chain:
 * it counts the ticks since the last call, checks the carrier, charges whole minutes, then
 * refreshes the status line. AccumulateTicks can also run alone, and what it gathers stays in
 * MinuteTicks until the next TimerTick. AdjustTime changes the record directly and goes through
 * TimerTick after each minute.
 */
#include "door/time_keeping.h"

#include "door/door.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::uint16_t kTicksPerCharge = 1092;
// The minutes left are unsigned. AdjustTime can bring them to 0 without a charge, and the next
// charge then wraps 0 to 65535, which counts as used up because it is above this bound.
constexpr std::uint16_t kTimeGoneBelowZero = 60000;

}  // namespace

void TimeKeeping::AccumulateTicks() {
  const std::uint32_t now = door_.platform.clock.Ticks();
  // A last count of 0 means no reading yet, and a clock that went back charges nothing; both just
  // set a new starting point.
  if (now > LastTickCount && LastTickCount > 0) {
    const auto d = static_cast<std::uint16_t>(now - LastTickCount);
    if (door_.IdleCountingOn)
      door_.Keys.IdleTicks = static_cast<std::uint16_t>(door_.Keys.IdleTicks + d);
    if (!door_.TimeFrozen) MinuteTicks = static_cast<std::uint16_t>(MinuteTicks + d);
  }
  LastTickCount = now;
}

void TimeKeeping::TimerTick() {
  AccumulateTicks();
  if (!door_.LocalMode() && !door_.Port.CarrierPresent()) {
    door_.WriteDoorLog("Carrier lost.");
    door_.Exit(0);
  }
  ChargeMinutes();
  RefreshStatus(LastTickCount);
}

void TimeKeeping::ChargeMinutes() {
  ExitInfoRecord& record = door_.Record();
  // A long gap is charged minute by minute: 2500 ticks charge two minutes and leave 316 for the
  // next call.
  while (MinuteTicks >= kTicksPerCharge) {
    MinuteTicks = static_cast<std::uint16_t>(MinuteTicks - kTicksPerCharge);
    record.TimeLeftMinutes = static_cast<std::uint16_t>(record.TimeLeftMinutes - 1);
    record.MinutesUsedToday = static_cast<std::int16_t>(record.MinutesUsedToday + 1);
    if (MinuteHook) MinuteHook(record.TimeLeftMinutes);
    door_.Status.SetStatusLine(static_cast<std::uint8_t>(door_.Terminal.StatusLineMode + 10));
    if (record.TimeLeftMinutes == 0 || record.TimeLeftMinutes > kTimeGoneBelowZero) door_.Exit(0);
  }
}

void TimeKeeping::RefreshStatus(std::uint32_t now) {
  const std::uint8_t page = door_.Terminal.StatusLineMode;
  if (page != 1 && page != 4) return;
  const SystemConfig& config = door_.Config;
  const auto statusColour =
      static_cast<std::uint8_t>(config.StatusLineForeground + 16 * config.StatusLineBackground);
  const std::uint8_t saved = door_.Console.TextAttr;
  const ExitInfoRecord& record = door_.Record();
  if (page == 1) {
    const bool wantsChat = record.WantsChat != 0;
    if (record.TimeLeftMinutes == StatusTimeShown && wantsChat == StatusChatShown) return;
    door_.Console.TextAttr = statusColour;
    // Padding to 10 wipes leftovers when the number gets shorter, as from 100 to 99.
    door_.WriteAt(22, 24,
                  PadRightSpaces((NumToText(record.TimeLeftMinutes) + " mins ").view(), 10).view());
    if (wantsChat) {
      door_.Console.TextAttr = static_cast<std::uint8_t>(
          (config.WantsChatForeground + 16 * config.WantsChatBackground) | 0x80);
      door_.WriteAt(56, 24, "[WANTS CHAT]");
    }
    StatusTimeShown = record.TimeLeftMinutes;
    StatusChatShown = wantsChat;
  } else {
    // A count below the last one drawn also redraws, so the field does not freeze when the clock
    // starts over.
    if (now >= StatusClockTicks && now <= StatusClockTicks + kTicksPerCharge) return;
    StatusClockTicks = now;
    door_.Console.TextAttr = statusColour;
    door_.WriteAt(67, 23, ("[Time:" + door_.TimeText(false) + "]").view());
  }
  door_.Console.TextAttr = saved;
}

void TimeKeeping::AdjustTime(std::int16_t n) {
  ExitInfoRecord& record = door_.Record();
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
