// The sysop's ALT-L: the caller is locked out (security 0, no time left), shown the lock-out
// screen or the language's text, and disconnected.
#pragma once

#include "console/hotkey_table.h"

namespace nimb {

class CallerRecord;
class CommPort;
class DoorLog;
class LanguageTexts;
class OutputDevice;
class ScreenControl;
class ScreenDisplay;
class TextOutput;
class TimeKeeping;

class LockOutKey {
 public:
  // The caller's record and time it takes away, the line it drains and lowers (the device's
  // stop keys cleared first, so that the text is not swallowed), the screen it shows and the
  // system log's line.
  struct Parts {
    CallerRecord& caller;
    TimeKeeping& time;
    CommPort& port;
    OutputDevice& device;
    TextOutput& out;
    ScreenControl& screen;
    ScreenDisplay& display;
    const LanguageTexts& language;
    DoorLog& log;
  };
  explicit LockOutKey(const Parts& parts) : parts_(parts) {}

  void Bind(HotkeyTable& table);

  // Ends the door.
  void LockOut();

 private:
  Parts parts_;
};

}  // namespace nimb
