// The real clock. Ticks count from the local time of day at start-up plus the time a monotonic
// clock has run since, so a clock change or a daylight-saving jump never charges an hour at once
// nor stretches a pause; dates and times of day come from the wall clock.
#pragma once

#include <chrono>
#include <vector>

#include "platform/clock.h"

namespace nimb {

class PosixClock final : public Clock {
 public:
  PosixClock();
  std::uint32_t Ticks() override;
  DateTime Now() override;
  std::uint64_t Milliseconds() override;
  void Delay(std::uint32_t milliseconds) override;
  void Idle(std::uint32_t milliseconds) override;
  void IdleOn(int fd, std::uint32_t milliseconds) override;

  // Descriptors whose input ends an idle wait early (the sysop's keyboard, the caller's line).
  void WatchDescriptor(int fd) override;
  void ForgetDescriptor(int fd);

 private:
  std::uint64_t startMillisecondsOfDay_;
  std::chrono::steady_clock::time_point start_;
  std::vector<int> watched_;
};

}  // namespace nimb
