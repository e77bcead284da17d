#include "door/idle_point.h"

#include "board/signal_watch.h"
#include "platform/clock.h"
#include "platform/local_screen.h"
#include "platform/os.h"
#include "platform/serial_driver.h"

namespace nimb {

void IdlePoint::CheckSignal() {
  parts_.signals.CheckSignal();
}

void IdlePoint::Present(bool urgent) {
  parts_.display.Present(parts_.video, urgent);
}

void IdlePoint::ReapDetached() {
  for (const Os::DetachedEnd& end : parts_.os.ReapDetached()) {
    if (DetachedEnded) DetachedEnded(end);
  }
}

void IdlePoint::Idle(std::uint32_t milliseconds) {
  CheckSignal();
  Present(true);
  parts_.line.Flush();
  parts_.clock.Idle(milliseconds);
  parts_.line.Refresh();
  ++waits_;
  ReapDetached();
  CheckSignal();
}

void IdlePoint::Delay(std::uint32_t milliseconds) {
  Present(true);
  parts_.line.Flush();
  parts_.clock.Delay(milliseconds);
  // What arrived during the delay is seen at the next look at the line.
  parts_.line.Refresh();
  ++waits_;
  ReapDetached();
  CheckSignal();
}

}  // namespace nimb
