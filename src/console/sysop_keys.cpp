#include "console/sysop_keys.h"

#include <algorithm>
#include <cstdint>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/door_log.h"
#include "board/language_texts.h"
#include "board/status_files.h"
#include "console/external_command.h"
#include "console/status_line.h"
#include "console/time_keeping.h"
#include "markup/screen_display.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/os.h"
#include "platform/speaker.h"
#include "platform/waits.h"
#include "support/failures.h"
#include "support/text.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"
#include "terminal/output_device.h"
#include "terminal/screen_control.h"

namespace nimb {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint32_t kKeyWaitMilliseconds = 55;
constexpr std::uint32_t kNoiseRange = 255;  // values 0 to 254
constexpr std::uint32_t kNoiseRedraw = 32;  // above this a value is drawn again
constexpr std::uint32_t kSecurityLimit = 65535;
constexpr std::string_view kMacroStopKeys = "sS";
constexpr std::uint8_t kPagePausing = 1;

// LineNoise throws these values away and draws again, so they don't count towards its length.
constexpr std::uint8_t kDiscardedNoise[] = {1, 6, 11, 12, 17, 19, 22, 23, 24, 25, 26, 96};

// The keys and their handlers; the macros follow from ALT-F1 on.
struct Binding {
  std::uint8_t scan;
  void (SysopKeys::*handler)();
};

constexpr Binding kBindings[] = {
    {kScanAltG, &SysopKeys::LineNoise},
    {kScanAltH, &SysopKeys::HangUp},
    {kScanAltJ, &SysopKeys::DosShell},
    {kScanAltL, &SysopKeys::LockOut},
    {kScanAltN, &SysopKeys::ToggleSysopNext},
    {kScanAltO, &SysopKeys::PagingOptions},
    {kScanAltQ, &SysopKeys::Quit},
    {kScanAltS, &SysopKeys::ChangeSecurity},
    {kScanUp, &SysopKeys::MinuteMore},
    {kScanDown, &SysopKeys::MinuteLess},
};

}  // namespace

void SysopKeys::Bind() {
  for (const Binding& binding : kBindings) {
    // The closure holds a plain pointer to this object, which must therefore outlive every use of
    // the table.
    parts_.table[binding.scan] = [this, handler = binding.handler] { (this->*handler)(); };
  }
  for (int n = 1; n <= kSysopMacroCount; ++n) {
    // Macro 1 sits at kScanAltF1 and macro 10 nine entries further, which relies on the ten scan
    // codes being consecutive. n is captured by value, so each closure keeps its own number.
    parts_.table[kScanAltF1 + n - 1] = [this, n] { Macro(n); };
  }
}

bool SysopKeys::DiscardedNoise(std::uint8_t value) {
  return std::find(std::begin(kDiscardedNoise), std::end(kDiscardedNoise), value) !=
         std::end(kDiscardedNoise);
}

void SysopKeys::LineNoise() {
  Os& os = parts_.os;
  ShortStr noise;
  while (noise.size() < kLineNoiseLength) {
    // Up to two redraws favour values of 32 and below without ruling out higher ones: a third draw
    // is kept whatever it is, unless DiscardedNoise rejects it.
    std::uint32_t value = os.Random(kNoiseRange);
    if (value > kNoiseRedraw) value = os.Random(kNoiseRange);
    if (value > kNoiseRedraw) value = os.Random(kNoiseRange);
    const auto byte = static_cast<std::uint8_t>(value);
    if (!DiscardedNoise(byte)) noise.push_back(static_cast<char>(byte));
  }
  parts_.out.Write(noise.view());
}

void SysopKeys::HangUp() {
  if (parts_.port.LocalMode) EndDoor(0);
  // The carrier watch finds the line gone at the next poll and ends the door.
  parts_.port.SetDtr(false);
}

void SysopKeys::DosShell() {
  parts_.commands.Shell();
}

void SysopKeys::LockOut() {
  ExitInfoRecord& record = parts_.caller.Record;
  CommPort& port = parts_.port;
  record.SecurityLevel = 0;
  // Output still queued is dropped first, so the caller gets the lockout text without waiting for
  // it.
  if (!port.LocalMode) port.PurgeOutput();
  parts_.device.StopKeys.clear();
  if (!port.LocalMode) port.WaitOutputDrained();
  parts_.out.Write("`a255:`a7:");
  parts_.screen.ClearScreen();
  if (parts_.display.DisplayFile("LockOut", "", 0) == kDisplayNotFound) {
    parts_.out.WriteLine(parts_.language.LanguageText(kTextAccessSuspended).view());
  }
  parts_.log.WriteDoorLog("User disconnected after lockout message.");
  // The text must have left the port before DTR falls, or the hang-up would cut it off.
  port.WaitOutputDrained();
  // AdjustTime takes at most 32767 minutes at a time; a caller may have up to 65535.
  while (record.TimeLeftMinutes > 0) {
    // 65535 minutes go in three steps: 32767, 32767 and 1. The loop ends only because AdjustTime
    // lowers the record's minutes.
    const int step = std::min<int>(record.TimeLeftMinutes, INT16_MAX);
    parts_.time.AdjustTime(static_cast<std::int16_t>(-step));
  }
  port.SetDtr(false);
  EndDoor(0);
}

void SysopKeys::ToggleSysopNext() {
  ExitInfoRecord& record = parts_.caller.Record;
  record.SysopNextFlag = record.SysopNextFlag != 0 ? 0 : 1;
  // Forced, because page 1 may be up already and would then not be redrawn with the changed "[SN]"
  // tag.
  parts_.status.SetStatusLine(1, StatusRedraw::Forced);
}

void SysopKeys::PagingOptions() {
  // Silenced before the loop below, which holds control until the sysop answers.
  parts_.speaker.ToneOff();
  StatusLine& status = parts_.status;
  status.BeginPrompt();
  status.PromptRow(0, "Paging options: Paging Hours/Off/oN. (H/O/N)");
  status.PromptRow(1, "");
  for (;;) {
    const std::uint8_t key = LocalKey();
    if (key == kEscape) break;
    // Any other key gives 0 and the loop waits on; Escape leaves without writing a status.
    const std::uint8_t pageStatus = key == 'h' || key == 'H'   ? 1
                                    : key == 'o' || key == 'O' ? 2
                                    : key == 'n' || key == 'N' ? 3
                                                               : 0;
    if (pageStatus != 0) {
      parts_.files.WritePageStatus(pageStatus);
      break;
    }
  }
  status.EndPrompt();
}

void SysopKeys::Quit() {
  EndDoor(0);
}

void SysopKeys::ChangeSecurity() {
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
      key = LocalKey();
    } while (key != kBackspace && key != kEnter && key != kEscape && (key < '0' || key > '9'));
    // The first digit replaces the level shown, while Backspace as the first key edits it: from
    // 100, typing 5 gives 5 and Backspace gives 10. Escape clears the value too, but it is then
    // not applied.
    if (first && key != kBackspace && key != kEnter) value = 0;
    if (key == kBackspace) {
      value /= 10;
    } else if (key >= '0' && key <= '9') {
      const std::uint32_t longer = value * 10 + static_cast<std::uint32_t>(key - '0');
      // A digit that would pass the limit is ignored: 6553 followed by 6 stays 6553. This keeps
      // the value within the 16 bits it is cast to on Enter.
      if (longer <= kSecurityLimit) value = longer;
    }
    first = false;
  } while (key != kEnter && key != kEscape);
  if (key == kEnter) parts_.files.ApplySecurity(static_cast<std::uint16_t>(value));
  status.EndPrompt();
}

void SysopKeys::MinuteMore() {
  parts_.time.AdjustTime(1);
  parts_.status.SetStatusLine(1);
}

void SysopKeys::MinuteLess() {
  // Where MinuteMore calls AdjustTime, this sets the minute's tick count to a full minute and runs
  // the timer at once, so the minute goes by the timer's own path.
  parts_.time.MinuteTicks = static_cast<std::uint16_t>(kTicksPerMinute);
  parts_.status.SetStatusLine(1);
  parts_.time.TimerTick();
}

void SysopKeys::Macro(int n) {
  const auto& entry = parts_.board.Config.SysopMacros[n - 1];
  const ShortStr macro = Trim(entry.view());
  if (macro.empty() || macro[0] == '?') return;
  if (macro[0] == '#') {
    parts_.display.DisplayFile(macro.view().substr(1), kMacroStopKeys, kPagePausing);
    return;
  }
  if (parts_.commands.RefuseForConsoleKey("Command")) return;
  parts_.screen.ClearScreen();
  parts_.out.WriteLine(parts_.language.LanguageText(kTextRunningSysopCommand).view());
  parts_.commands.RunCommand(macro.view());
}

std::uint8_t SysopKeys::LocalKey() {
  Keyboard& keyboard = parts_.keyboard;
  while (!keyboard.KeyWaiting()) parts_.waits.Idle(kKeyWaitMilliseconds);
  const std::uint8_t key = keyboard.ReadKey();
  if (key == 0) {
    while (!keyboard.KeyWaiting()) parts_.waits.Idle(kKeyWaitMilliseconds);
    // The second byte must be consumed here. The Up key's scan code is 72, the same value as the
    // letter H, and PagingOptions would take it for an answer.
    keyboard.ReadKey();
  }
  return key;
}

}  // namespace nimb
