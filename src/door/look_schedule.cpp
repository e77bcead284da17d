/*
 * Keeps the marks that the inline Due() compares with: ticks and wait count as they stood at the
 * last look, renewed by Looked().
 */
#include "door/look_schedule.h"

#include "door/idle_point.h"
#include "platform/clock.h"

namespace nimb {

bool LookSchedule::ClockMovedOn() {
  asksSinceClock_ = 0;
  return clock_.Ticks() != ticksAtLook_;
}

void LookSchedule::Looked() {
  written_ = 0;
  asksSinceClock_ = 0;
  ticksAtLook_ = clock_.Ticks();
  waitsAtLook_ = idle_.WaitCount();
}

bool LookSchedule::LineSeenSinceLook() const {
  return idle_.WaitCount() != waitsAtLook_;
}

}  // namespace nimb
