#include "door/look_schedule.h"

#include "door/idle_point.h"
#include "platform/clock.h"

namespace nimb {

bool LookSchedule::Due() {
  return asked_ || written_ >= kLookBytes || idle_.WaitCount() != waitsAtLook_ ||
         clock_.Ticks() != ticksAtLook_;
}

void LookSchedule::Looked() {
  written_ = 0;
  asked_ = false;
  ticksAtLook_ = clock_.Ticks();
  waitsAtLook_ = idle_.WaitCount();
}

bool LookSchedule::LineSeenSinceLook() const {
  return idle_.WaitCount() != waitsAtLook_;
}

}  // namespace nimb
