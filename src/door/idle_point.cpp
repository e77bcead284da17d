#include "door/idle_point.h"

#include <csignal>

#include "board/door_log.h"
#include "platform/clock.h"
#include "platform/local_screen.h"
#include "platform/os.h"
#include "platform/serial_driver.h"
#include "support/failures.h"

namespace nimb {

void IdlePoint::CheckSignal() {
  static_assert(SIGHUP != 0);
  const int signal = parts_.os.PendingSignal();
  if (signal == 0 || signalActedOn_) return;
  signalActedOn_ = true;
  if (signal == SIGHUP) parts_.log.WriteDoorLog("Carrier lost.");
  EndDoor(0);
}

void IdlePoint::Present(bool urgent) {
  parts_.display.Present(parts_.video, urgent);
}

void IdlePoint::Idle(std::uint32_t milliseconds) {
  CheckSignal();
  Present(true);
  parts_.line.Flush();
  parts_.clock.Idle(milliseconds);
  parts_.line.Refresh();
  CheckSignal();
}

void IdlePoint::Delay(std::uint32_t milliseconds) {
  Present(true);
  parts_.line.Flush();
  parts_.clock.Delay(milliseconds);
  CheckSignal();
}

}  // namespace nimb
