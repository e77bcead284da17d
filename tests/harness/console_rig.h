// A call with the sysop's console below the door, for the tests of what a beat of the heartbeat
// does with it: CallRig, and the status line, the time-keeping and carrier watch, the hotkeys
// bound in its table (none but a test's own), the inactivity timeout and the door's notices of
// them, the key input running the door's Heartbeat over them. It starts the call as the door
// does (the time counted from the start, the record's status page shown, the notices
// installed) and writes the caller's record back at its end, as the door's shut-down does.
#pragma once

#include "console/hotkey_dispatch.h"
#include "console/inactivity_timeout.h"
#include "console/status_line.h"
#include "console/time_keeping.h"
#include "door/heartbeat.h"
#include "harness/call_rig.h"

namespace nimb::test {

class ConsoleRig : public CallRig {
 public:
  explicit ConsoleRig(CallerMode mode = CallerMode::Ansi, PlatformParts own = {})
      : ConsoleRig(nullptr, mode, own) {}
  explicit ConsoleRig(SimPlatform& simulated, CallerMode mode = CallerMode::Ansi,
                      PlatformParts own = {})
      : ConsoleRig(&simulated, mode, own) {}

  void Start() override;
  // CallRig's run, and the caller's record written back at its end.
  int RunCall(const std::function<void(ConsoleRig&)>& body);

  StatusLine Status;
  TimeKeeping Time;
  HotkeyDispatch Hotkeys;
  InactivityTimeout Inactivity;
  Heartbeat FullBeat;

 protected:
  ConsoleRig(SimPlatform* simulated, CallerMode mode, PlatformParts own = {});
};

}  // namespace nimb::test
