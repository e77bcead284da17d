// Virtual time for tests: waits advance the clock at once, so a four-minute timeout runs in
// microseconds. Ticks follow the same formula as the real clock.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace nimb {

class SimClock final : public Clock {
 public:
  // Starts on the given date at the given time of day.
  explicit SimClock(DateTime start = DefaultStart());

  std::uint32_t Ticks() override;
  DateTime Now() override;
  void Delay(std::uint32_t milliseconds) override { Advance(milliseconds); }
  void Idle(std::uint32_t milliseconds) override { Advance(milliseconds); }

  void Advance(std::uint64_t milliseconds) { elapsed_ += milliseconds; }
  std::uint64_t ElapsedMilliseconds() const { return elapsed_; }

  static DateTime DefaultStart();

 private:
  DateTime start_;
  std::uint64_t elapsed_ = 0;
};

}  // namespace nimb
