// What the sysop's extended keys do when the heartbeat takes them: a key bound in the hotkey
// table runs its handler (once at a time, the display's stop keys set aside meanwhile), F1 to
// F10 show the status pages, and any other key (but F8 and F9) is a key of the type-ahead.
#pragma once

#include <cstdint>
#include <functional>

#include "console/hotkey_table.h"

namespace nimb {

class OutputDevice;
class StatusLine;
struct DoorState;

class HotkeyDispatch {
 public:
  // The shared flags (whether a handler may start, and whether its key came from an attached
  // console), the bound keys, the device whose stop keys are set aside, and the status line.
  struct Parts {
    DoorState& state;
    const HotkeyTable& hotkeys;
    OutputDevice& device;
    StatusLine& status;
  };
  explicit HotkeyDispatch(const Parts& parts) : parts_(parts) {}

  // Acts on the sysop's extended key `scan`; true when it is a key for the type-ahead.
  bool Dispatch(std::uint8_t scan, bool fromConsole);
  // The hang-up key would act now: hotkeys are on and ALT-H is bound.
  bool HangUpActs() const;
  // Runs once, before the next handler starts (a wait's tone stops, as a hotkey may take its
  // time); empty: nothing.
  void BeforeNextHotkey(std::function<void()> action) { beforeHotkey_ = std::move(action); }

 private:
  Parts parts_;
  std::function<void()> beforeHotkey_;
};

}  // namespace nimb
