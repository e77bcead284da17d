// What a beat of the door's heartbeat runs besides taking the keys of both sides: before it, the
// termination signal, the time-keeping and carrier watch and the end of a sysop's notice; as the
// sysop's extended keys are taken, the hotkeys and status pages; after it, the idle count (started
// again when keys wait), the inactivity timeout and the sysop's screen.
#pragma once

#include <cstdint>
#include <functional>

namespace nimb {

class HotkeyDispatch;
class IdlePoint;
class InactivityTimeout;
class StatusLine;
class TimeKeeping;

class Heartbeat {
 public:
  struct Parts {
    TimeKeeping& time;
    StatusLine& status;
    IdlePoint& idle;
    HotkeyDispatch& hotkeys;
    InactivityTimeout& inactivity;
  };
  explicit Heartbeat(const Parts& parts) : parts_(parts) {}

  // Before a beat that hears both sides.
  void Begin();
  // Before a beat that hears the sysop alone (a notice's end waits for the next full beat).
  void BeginSysopOnly();
  // The sysop's extended key `scan`, as it is taken; true when it is a key for the type-ahead.
  bool SysopKey(std::uint8_t scan, bool fromConsole);
  // The hang-up key would act now.
  bool HangUpActs() const;
  // Runs once, before the next hotkey's handler starts; empty: nothing.
  void BeforeNextHotkey(std::function<void()> action);
  // What every beat ends with; `keysWaiting`: the type-ahead holds keys.
  void End(bool keysWaiting);
  // Milliseconds until a beat has something to do that no key brings: a minute to charge, the
  // inactivity check, a status field that changes with the clock, a notice that goes.
  std::uint64_t MillisecondsUntilDue() const;

 private:
  Parts parts_;
};

}  // namespace nimb
