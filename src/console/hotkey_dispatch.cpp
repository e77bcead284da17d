#include "console/hotkey_dispatch.h"

#include <utility>

#include "board/door_state.h"
#include "console/status_line.h"
#include "support/scan_codes.h"
#include "support/short_str.h"
#include "terminal/output_device.h"

namespace nimb {

bool HotkeyDispatch::Dispatch(std::uint8_t scan, bool fromConsole) {
  bool typeAhead = false;
  const bool pageKey = (scan >= kScanF1 && scan <= kScanF7) || scan == kScanF10;
  if (!pageKey) {
    const SysopKeyHandler* handler =
        scan < kSysopKeyCount && parts_.hotkeys[scan] ? &parts_.hotkeys[scan] : nullptr;
    DoorState& state = parts_.state;
    if (handler && state.HotkeysEnabled) {
      if (beforeHotkey_) std::exchange(beforeHotkey_, nullptr)();
      state.HotkeysEnabled = false;
      state.HotkeyFromConsole = fromConsole;
      const ShortStr savedStopKeys = parts_.device.StopKeys;
      parts_.device.StopKeys.clear();
      (*handler)();
      parts_.device.StopKeys = savedStopKeys;
      state.HotkeyFromConsole = false;
      state.HotkeysEnabled = true;
    } else if (scan != kScanF8 && scan != kScanF9) {
      typeAhead = true;
    }
  }
  // F1 to F10 show status pages 1 to 10, drawn again when already shown.
  if (scan >= kScanF1 && scan <= kScanF10) {
    parts_.status.SetStatusLine(static_cast<StatusPage>(scan - kScanF1 + 1), StatusRedraw::Forced);
  }
  return typeAhead;
}

bool HotkeyDispatch::HangUpActs() const {
  return parts_.state.HotkeysEnabled && parts_.hotkeys[kScanAltH];
}

}  // namespace nimb
