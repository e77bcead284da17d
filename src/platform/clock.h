// The PC clock: BIOS ticks since midnight, the wall-clock date and time, delays and idling.
#pragma once

#include <cstdint>

#include "support/date_time.h"

namespace nimb {

inline constexpr std::uint32_t kTicksPerDay = 1573040;  // 0x1800B0
inline constexpr std::uint32_t kTicksPerMinute = 1092;

class Clock {
 public:
  virtual ~Clock() = default;
  // Ticks since midnight, about 18.2 a second, wrapping at kTicksPerDay.
  virtual std::uint32_t Ticks() = 0;
  virtual DateTime Now() = 0;
  // Milliseconds from a monotonic start: for waits shorter than a tick.
  virtual std::uint64_t Milliseconds() = 0;
  // A plain delay.
  virtual void Delay(std::uint32_t milliseconds) = 0;
  // Gives the machine away until input may be waiting or at most `milliseconds` have passed.
  virtual void Idle(std::uint32_t milliseconds) = 0;
  // The same for one descriptor alone (-1: none), whatever waits on the others: a wait that
  // hears only the sysop leaves the caller's line to a later look.
  virtual void IdleOn(int fd, std::uint32_t milliseconds) = 0;
  // A descriptor whose input ends an idle wait early (the caller's line, the keyboard).
  virtual void WatchDescriptor(int /*fd*/) {}
};

// Ticks for a time of day in milliseconds since midnight.
constexpr std::uint32_t TicksFromMilliseconds(std::uint64_t millisecondsSinceMidnight) {
  return static_cast<std::uint32_t>((millisecondsSinceMidnight % 86400000u) * kTicksPerDay /
                                    86400000u);
}

}  // namespace nimb
