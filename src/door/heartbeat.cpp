#include "door/heartbeat.h"

#include <algorithm>

#include "console/hotkey_dispatch.h"
#include "console/inactivity_timeout.h"
#include "console/status_line.h"
#include "console/time_keeping.h"
#include "door/idle_point.h"
#include "platform/clock.h"

namespace nimb {

void Heartbeat::Begin() {
  BeginSysopOnly();
  parts_.status.EndNoticeWhenDue();
}

void Heartbeat::BeginSysopOnly() {
  parts_.idle.CheckSignal();
  parts_.time.TimerTick();
}

bool Heartbeat::SysopKey(std::uint8_t scan, bool fromConsole) {
  return parts_.hotkeys.Dispatch(scan, fromConsole);
}

bool Heartbeat::HangUpActs() const {
  return parts_.hotkeys.HangUpActs();
}

void Heartbeat::BeforeNextHotkey(std::function<void()> action) {
  parts_.hotkeys.BeforeNextHotkey(std::move(action));
}

void Heartbeat::End(bool keysWaiting) {
  if (keysWaiting) parts_.time.ResetIdle();
  parts_.inactivity.Check();
  // The sysop's screen follows at its own pace also while keys keep coming and the door never
  // waits (a caller's flood): the sysop sees what the keys did.
  parts_.idle.Present(false);
}

std::uint64_t Heartbeat::MillisecondsUntilDue() const {
  const std::uint64_t ticks = parts_.time.TicksUntilDue();
  const std::uint64_t milliseconds = (ticks * 86400000u + kTicksPerDay - 1) / kTicksPerDay;
  // A notice of the sysop's goes when its time is up.
  return std::min(milliseconds, parts_.status.MillisecondsUntilNoticeEnds());
}

}  // namespace nimb
