#include "console/lock_out_key.h"

#include <algorithm>
#include <cstdint>

#include "board/caller_record.h"
#include "board/door_log.h"
#include "board/language_texts.h"
#include "console/time_keeping.h"
#include "markup/screen_display.h"
#include "support/failures.h"
#include "support/scan_codes.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"
#include "terminal/output_device.h"
#include "terminal/screen_control.h"

namespace nimb {

void LockOutKey::Bind(HotkeyTable& table) {
  table[kScanAltL] = [this] { LockOut(); };
}

void LockOutKey::LockOut() {
  ExitInfoRecord& record = parts_.caller.Record;
  CommPort& port = parts_.port;
  record.SecurityLevel = 0;
  if (!port.LocalMode) port.PurgeOutput();
  parts_.device.StopKeys.clear();
  if (!port.LocalMode) port.WaitOutputDrained();
  parts_.out.Write("`a255:`a7:");
  parts_.screen.ClearScreen();
  if (parts_.display.DisplayFile("LockOut", "", 0) == kDisplayNotFound) {
    parts_.out.WriteLine(parts_.language.LanguageText(kTextAccessSuspended).view());
  }
  parts_.log.WriteDoorLog("User disconnected after lockout message.");
  port.WaitOutputDrained();
  // AdjustTime takes at most 32767 minutes at a time; a caller may have up to 65535.
  while (record.TimeLeftMinutes > 0) {
    const int step = std::min<int>(record.TimeLeftMinutes, INT16_MAX);
    parts_.time.AdjustTime(static_cast<std::int16_t>(-step));
  }
  port.SetDtr(false);
  EndDoor(0);
}

}  // namespace nimb
