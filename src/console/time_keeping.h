// Time-keeping and carrier watch: minutes charged from the clock ticks counted at every poll,
// the caller's idle ticks counted for the inactivity timeout, the door ended when the time is
// used up or the carrier is gone, and the status line's time fields kept current.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace nimb {

class CallerRecord;
class Clock;
class CommPort;
class DoorLog;
class SignalWatch;
class StatusLine;
struct DoorState;

class TimeKeeping {
 public:
  struct Parts {
    Clock& clock;
    const DoorState& state;
    CommPort& port;
    DoorLog& log;
    CallerRecord& caller;
    StatusLine& status;
    SignalWatch& signals;
  };
  explicit TimeKeeping(const Parts& parts) : parts_(parts) {}

  void TimerTick();
  void AccumulateTicks();
  // n more minutes (n > 0) or n fewer (n < 0), one at a time.
  void AdjustTime(std::int16_t n);
  // A minute of the caller's time is due to be charged.
  bool MinuteDue() const { return MinuteTicks >= kTicksPerMinute; }
  // The inactivity check of the heartbeat is due (a minute since it last looked).
  bool InactivityCheckDue() const {
    return static_cast<std::uint16_t>(IdleTicks - IdleTicksChecked) > kTicksPerMinute;
  }
  // The caller's time is used up.
  bool TimeUsedUp() const;
  // The ticks from the last tick counted until the time-keeping has something to do: a minute
  // to charge, the inactivity check, a field of the status line that changes with the clock.
  std::uint32_t TicksUntilDue() const;
  // The idle count starts again (a key came, or an external program ended).
  void ResetIdle() {
    IdleTicks = 0;
    IdleTicksChecked = 0;
  }

  std::uint16_t MinuteTicks = 0;
  std::uint32_t LastTickCount = 0;
  // Ticks without a key while IdleCountingOn, and the count the inactivity check last saw.
  std::uint16_t IdleTicks = 0;
  std::uint16_t IdleTicksChecked = 0;
  // Called once for every minute charged, with the minutes left.
  std::function<void(std::uint16_t minutesLeft)> MinuteHook;

 private:
  void ChargeMinutes();

  Parts parts_;
};

}  // namespace nimb
