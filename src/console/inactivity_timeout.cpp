#include "console/inactivity_timeout.h"

#include "board/door_log.h"
#include "console/time_keeping.h"
#include "support/failures.h"
#include "terminal/comm_port.h"

namespace nimb {

namespace {

constexpr std::uint16_t kIdleTicksPerMinute = 1092;

}  // namespace

void InactivityTimeout::Check() {
  TimeKeeping& time = parts_.time;
  if (static_cast<std::uint16_t>(time.IdleTicks - time.IdleTicksChecked) <= kIdleTicksPerMinute) {
    return;
  }
  time.IdleTicksChecked = time.IdleTicks;
  if (!Handler || !Handler(time.IdleTicks / kIdleTicksPerMinute)) return;
  parts_.log.WriteDoorLog("Keyboard inactivity timeout. User disconnected.");
  parts_.port.SetDtr(false);
  EndDoor(0);
}

}  // namespace nimb
