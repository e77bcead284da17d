// The sysop's hotkeys bound in the door's SysopKeyTable, each with its handler (line noise,
// hang-up, shell, lock-out, sysop-next, paging options, quit, security, a minute more or less,
// and the ten macros). ALT-C belongs to the chat and is bound there.
#pragma once

#include <cstdint>

#include "console/hotkey_table.h"
#include "support/scan_codes.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class CommPort;
class DoorLog;
class ExternalCommands;
class Keyboard;
class LanguageTexts;
class Os;
class OutputDevice;
class ScreenControl;
class ScreenDisplay;
class Speaker;
class StatusFiles;
class StatusLine;
class TextOutput;
class TimeKeeping;
class Waits;

inline constexpr int kSysopMacroCount = 10;
inline constexpr int kLineNoiseLength = 51;

class SysopKeys {
 public:
  // What the hotkeys act on.
  struct Parts {
    HotkeyTable& table;
    Os& os;
    Keyboard& keyboard;
    Speaker& speaker;
    Waits& waits;
    TextOutput& out;
    CommPort& port;
    CallerRecord& caller;
    const BoardConfig& board;
    OutputDevice& device;
    ScreenControl& screen;
    ScreenDisplay& display;
    const LanguageTexts& language;
    DoorLog& log;
    TimeKeeping& time;
    StatusLine& status;
    StatusFiles& files;
    ExternalCommands& commands;
  };
  explicit SysopKeys(const Parts& parts) : parts_(parts) {}

  // Puts every handler of this class into the SysopKeyTable.
  void Bind();

  void LineNoise();
  void HangUp();
  void DosShell();
  void LockOut();
  void ToggleSysopNext();
  void PagingOptions();
  void Quit();
  void ChangeSecurity();
  void MinuteMore();
  void MinuteLess();
  // Macro n, 1 to 10.
  void Macro(int n);

  // The byte values line noise never sends: the output device's commands, flow control and
  // the backtick.
  static bool DiscardedNoise(std::uint8_t value);

 private:
  // Waits for a key of the local keyboard alone; an extended key answers 0 (its scan code is
  // read and dropped).
  std::uint8_t LocalKey();

  Parts parts_;
};

}  // namespace nimb
