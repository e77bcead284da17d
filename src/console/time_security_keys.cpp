#include "console/time_security_keys.h"

#include <cstdint>

#include "board/caller_record.h"
#include "board/status_files.h"
#include "console/local_key.h"
#include "console/status_line.h"
#include "console/time_keeping.h"
#include "platform/clock.h"
#include "support/scan_codes.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint32_t kSecurityLimit = 65535;

}  // namespace

void TimeSecurityKeys::Bind(HotkeyTable& table) {
  table[kScanAltS] = [this] { ChangeSecurity(); };
  table[kScanUp] = [this] { MinuteMore(); };
  table[kScanDown] = [this] { MinuteLess(); };
  table[kScanAltN] = [this] { ToggleSysopNext(); };
}

void TimeSecurityKeys::ChangeSecurity() {
  StatusLine& status = parts_.status;
  status.BeginPrompt();
  status.PromptRow(1, "");
  std::uint32_t value = parts_.caller.Record.SecurityLevel;
  bool first = true;
  std::uint8_t key = 0;
  do {
    status.PromptRow(
        0, ("Enter new security: " + NumToText(static_cast<std::int32_t>(value)) + "_").view());
    do {
      key = ReadLocalKey(parts_.keyboard, parts_.waits);
    } while (key != kBackspace && key != kEnter && key != kEscape && (key < '0' || key > '9'));
    if (first && key != kBackspace && key != kEnter) value = 0;
    if (key == kBackspace) {
      value /= 10;
    } else if (key >= '0' && key <= '9') {
      const std::uint32_t longer = value * 10 + static_cast<std::uint32_t>(key - '0');
      if (longer <= kSecurityLimit) value = longer;
    }
    first = false;
  } while (key != kEnter && key != kEscape);
  if (key == kEnter) parts_.files.ApplySecurity(static_cast<std::uint16_t>(value));
  status.EndPrompt();
}

void TimeSecurityKeys::MinuteMore() {
  parts_.time.AdjustTime(1);
  parts_.status.SetStatusLine(1);
}

void TimeSecurityKeys::MinuteLess() {
  parts_.time.MinuteTicks = static_cast<std::uint16_t>(kTicksPerMinute);
  parts_.status.SetStatusLine(1);
  parts_.time.TimerTick();
}

void TimeSecurityKeys::ToggleSysopNext() {
  ExitInfoRecord& record = parts_.caller.Record;
  record.SysopNextFlag = record.SysopNextFlag != 0 ? 0 : 1;
  parts_.status.SetStatusLine(1, StatusRedraw::Forced);
}

}  // namespace nimb
