/*
 * Wraps the clock's waits so that the sysop's screen is presented and the caller's output flushed
 * before sleeping, and the line refreshed, ended programs reaped and signals checked afterwards.
 * Idle and IdleOnUntil share IdleAs; Delay repeats the steps itself, without the signal check up
 * front.
 */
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
  IdleAs([&] { parts_.clock.Idle(milliseconds); });
}

void IdlePoint::IdleOnUntil(int fd, std::uint64_t until) {
  IdleAs([&] {
    const std::uint64_t now = parts_.clock.Milliseconds();
    // A deadline already passed gives 0 instead of wrapping: until 5000 at now 5200 does not
    // sleep.
    parts_.clock.IdleOn(fd, static_cast<std::uint32_t>(until > now ? until - now : 0));
  });
}

void IdlePoint::IdleAs(const std::function<void()>& idle) {
  CheckSignal();
  Present(true);
  parts_.line.Flush();
  idle();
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
