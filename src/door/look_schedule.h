// When the heartbeat looks at the keyboard and the caller's line while the door writes. A look
// costs system calls, so during output the keys and the line are looked at once kLookBytes have
// gone out since the last look or the clock has moved on a tick, whichever comes first (the
// clock is read at every kAsksPerClockLook-th ask); in between, what was seen last answers (the
// keys read, the line's status word). The byte count gives a clock that stands still during
// output (the simulated one) its looks too. The first look after any wait is always fresh, and
// so is the first after one is asked for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/idle_point.h"

namespace nimb {

class Clock;

class LookSchedule {
 public:
  static constexpr std::size_t kLookBytes = 8192;
  static constexpr int kAsksPerClockLook = 8;

  LookSchedule(Clock& clock, const IdlePoint& idle) : clock_(clock), idle_(idle) {}

  void CountOutput(std::size_t bytes) { written_ += bytes; }
  // True when the next poll is to look.
  bool Due() {
    if (written_ >= kLookBytes || idle_.WaitCount() != waitsAtLook_) return true;
    // The clock is read every so many asks: output that goes this fast needs no look sooner.
    return ++asksSinceClock_ >= kAsksPerClockLook && ClockMovedOn();
  }
  // A look is made now: counting starts again.
  void Looked();
  // True when a wait has looked at the line since the last look (it does after every wait).
  bool LineSeenSinceLook() const;
  // The next poll looks, whatever was written: as if a look's worth of bytes had gone out.
  void LookNext() { written_ = kLookBytes; }

 private:
  bool ClockMovedOn();

  Clock& clock_;
  const IdlePoint& idle_;
  // Bytes written since the last look; the first poll looks.
  std::size_t written_ = kLookBytes;
  std::uint32_t ticksAtLook_ = 0;
  std::uint64_t waitsAtLook_ = 0;
  int asksSinceClock_ = 0;
};

}  // namespace nimb
