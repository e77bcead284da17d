#include "console/sysop_keys.h"

#include <algorithm>
#include <cstdint>

#include "door/door.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kPromptRow = 23;  // 0-based: screen rows 24 and 25
constexpr std::uint8_t kRowWidth = 80;
constexpr std::uint32_t kKeyWaitMilliseconds = 55;
constexpr std::uint32_t kNoiseRange = 255;  // values 0 to 254
constexpr std::uint32_t kNoiseRedraw = 32;  // above this a value is drawn again
constexpr std::uint32_t kSecurityLimit = 65535;
constexpr std::uint8_t kPagePausing = 1;
constexpr std::string_view kMacroStopKeys = "sS";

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

std::string_view Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

}  // namespace

void SysopKeys::Bind() {
  for (const Binding& binding : kBindings) {
    door_.SysopKeyTable[binding.scan] = [this, handler = binding.handler] { (this->*handler)(); };
  }
  for (int n = 1; n <= kSysopMacroCount; ++n) {
    door_.SysopKeyTable[kScanAltF1 + n - 1] = [this, n] { Macro(n); };
  }
}

bool SysopKeys::DiscardedNoise(std::uint8_t value) {
  return std::find(std::begin(kDiscardedNoise), std::end(kDiscardedNoise), value) !=
         std::end(kDiscardedNoise);
}

void SysopKeys::LineNoise() {
  Os& os = door_.platform.os;
  ShortStr noise;
  while (noise.size() < kLineNoiseLength) {
    std::uint32_t value = os.Random(kNoiseRange);
    if (value > kNoiseRedraw) value = os.Random(kNoiseRange);
    if (value > kNoiseRedraw) value = os.Random(kNoiseRange);
    const auto byte = static_cast<std::uint8_t>(value);
    if (!DiscardedNoise(byte)) noise.push_back(static_cast<char>(byte));
  }
  door_.Out.Write(noise.view());
}

void SysopKeys::HangUp() {
  if (door_.LocalMode()) door_.Exit(0);
  // The carrier watch finds the line gone at the next poll and ends the door.
  door_.Port.SetDtr(false);
}

void SysopKeys::DosShell() {
  door_.Commands.Shell();
}

void SysopKeys::LockOut() {
  ExitInfoRecord& record = door_.Record();
  record.SecurityLevel = 0;
  if (!door_.LocalMode()) door_.Port.PurgeOutput();
  door_.Device.StopKeys.clear();
  if (!door_.LocalMode()) door_.Port.WaitOutputDrained();
  door_.Out.Write("`a255:`a7:");
  door_.Screen.ClearScreen();
  if (door_.Display.DisplayFile("LockOut", "", 0) == kDisplayNotFound) {
    door_.Out.WriteLine(door_.LanguageText(37).view());
  }
  door_.WriteDoorLog("User disconnected after lockout message.");
  door_.Port.WaitOutputDrained();
  // AdjustTime takes at most 32767 minutes at a time; a caller may have up to 65535.
  while (record.TimeLeftMinutes > 0) {
    const int step = std::min<int>(record.TimeLeftMinutes, INT16_MAX);
    door_.Time.AdjustTime(static_cast<std::int16_t>(-step));
  }
  door_.Port.SetDtr(false);
  door_.Exit(0);
}

void SysopKeys::ToggleSysopNext() {
  ExitInfoRecord& record = door_.Record();
  record.SysopNextFlag = record.SysopNextFlag != 0 ? 0 : 1;
  door_.Status.SetStatusLine(11);
}

void SysopKeys::PagingOptions() {
  door_.Keys.ToneOff();
  const std::uint8_t saved = door_.Console.TextAttr;
  SaveStatusRows();
  door_.Console.TextAttr = StatusColour();
  StatusRow(kPromptRow, "Paging options: Paging Hours/Off/oN. (H/O/N)");
  StatusRow(kPromptRow + 1, "");
  for (;;) {
    const std::uint8_t key = LocalKey();
    if (key == kEscape) break;
    const std::uint8_t status = key == 'h' || key == 'H'   ? 1
                                : key == 'o' || key == 'O' ? 2
                                : key == 'n' || key == 'N' ? 3
                                                           : 0;
    if (status != 0) {
      door_.Board.WritePageStatus(status);
      break;
    }
  }
  door_.Console.TextAttr = saved;
  RedrawStatus();
}

void SysopKeys::Quit() {
  door_.Exit(0);
}

void SysopKeys::ChangeSecurity() {
  const std::uint8_t saved = door_.Console.TextAttr;
  SaveStatusRows();
  door_.Console.TextAttr = StatusColour();
  StatusRow(kPromptRow + 1, "");
  std::uint32_t value = door_.Record().SecurityLevel;
  bool first = true;
  std::uint8_t key = 0;
  do {
    StatusRow(kPromptRow,
              ("Enter new security: " + NumToText(static_cast<std::int32_t>(value)) + "_").view());
    do {
      key = LocalKey();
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
  if (key == kEnter) door_.Board.ApplySecurity(static_cast<std::uint16_t>(value));
  RedrawStatus();
  door_.Console.TextAttr = saved;
}

void SysopKeys::MinuteMore() {
  door_.Time.AdjustTime(1);
  door_.Status.SetStatusLine(1);
}

void SysopKeys::MinuteLess() {
  door_.Time.MinuteTicks = static_cast<std::uint16_t>(kTicksPerMinute);
  door_.Status.SetStatusLine(1);
  door_.Time.TimerTick();
}

void SysopKeys::Macro(int n) {
  const auto& entry = door_.Config.SysopMacros[n - 1];
  const ShortStr macro(Trimmed(entry.view()));
  if (macro.empty() || macro[0] == '?') return;
  if (macro[0] == '#') {
    door_.Display.DisplayFile(macro.view().substr(1), kMacroStopKeys, kPagePausing);
    return;
  }
  door_.Screen.ClearScreen();
  door_.Out.WriteLine(door_.LanguageText(473).view());
  door_.Commands.RunCommand(macro.view());
}

std::uint8_t SysopKeys::LocalKey() {
  Keyboard& keyboard = door_.platform.keyboard;
  while (!keyboard.KeyWaiting()) door_.Idle(kKeyWaitMilliseconds);
  const std::uint8_t key = keyboard.ReadKey();
  if (key == 0) {
    while (!keyboard.KeyWaiting()) door_.Idle(kKeyWaitMilliseconds);
    keyboard.ReadKey();
  }
  return key;
}

std::uint8_t SysopKeys::StatusColour() const {
  const SystemConfig& config = door_.Config;
  return static_cast<std::uint8_t>(config.StatusLineForeground + 16 * config.StatusLineBackground);
}

void SysopKeys::StatusRow(std::uint8_t row, std::string_view text) {
  door_.WriteAt(0, row, PadRightSpaces(text, kRowWidth).view());
}

void SysopKeys::SaveStatusRows() {
  for (int column = 0; column < kScreenColumns; ++column) {
    savedRows_[static_cast<std::size_t>(column)] = door_.Video.At(column, kPromptRow);
    savedRows_[static_cast<std::size_t>(kScreenColumns + column)] =
        door_.Video.At(column, kPromptRow + 1);
  }
}

void SysopKeys::RedrawStatus() {
  const std::uint8_t mode = door_.Terminal.StatusLineMode;
  if (mode == kNoStatusLine) {
    // No status line to draw: the rows belong to the caller's output again.
    for (int column = 0; column < kScreenColumns; ++column) {
      door_.Video.At(column, kPromptRow) = savedRows_[static_cast<std::size_t>(column)];
      door_.Video.At(column, kPromptRow + 1) =
          savedRows_[static_cast<std::size_t>(kScreenColumns + column)];
    }
    door_.Video.Touch();
    return;
  }
  door_.Status.SetStatusLine(static_cast<std::uint8_t>(mode + kNoStatusLine));
}

}  // namespace nimb
