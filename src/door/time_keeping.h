// Time-keeping and carrier watch: minutes charged from the clock ticks counted at every poll,
// the door ended when the time is used up or the carrier is gone, and the time fields of the
// status line kept current.
#pragma once

#include <cstdint>
#include <functional>

namespace nimb {

class Door;

class TimeKeeping {
 public:
  explicit TimeKeeping(Door& door) : door_(door) {}

  void TimerTick();
  void AccumulateTicks();
  // n more minutes (n > 0) or n fewer (n < 0), one at a time.
  void AdjustTime(std::int16_t n);

  std::uint16_t MinuteTicks = 0;
  std::uint32_t LastTickCount = 0;
  // Called once for every minute charged, with the minutes left.
  std::function<void(std::uint16_t minutesLeft)> MinuteHook;
  std::uint16_t StatusTimeShown = 0;
  bool StatusChatShown = false;
  std::uint32_t StatusClockTicks = 0;

 private:
  void ChargeMinutes();
  void RefreshStatus(std::uint32_t now);

  Door& door_;
};

}  // namespace nimb
