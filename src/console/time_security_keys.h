// The sysop's hotkeys that change the caller's account: ALT-S a new security level (with the
// time of its limits), Up a minute more, Down a minute less, ALT-N the sysop-next flag.
#pragma once

#include "console/hotkey_table.h"

namespace nimb {

class CallerRecord;
class Keyboard;
class StatusFiles;
class StatusLine;
class TimeKeeping;
class Waits;

class TimeSecurityKeys {
 public:
  // The record and time they change, the status line that shows the change and lends its rows
  // to the security prompt, the sysop's keyboard that answers it and the waits meanwhile, and
  // the board's limits for a security level.
  struct Parts {
    CallerRecord& caller;
    TimeKeeping& time;
    StatusLine& status;
    StatusFiles& files;
    Keyboard& keyboard;
    Waits& waits;
  };
  explicit TimeSecurityKeys(const Parts& parts) : parts_(parts) {}

  void Bind(HotkeyTable& table);

  void ChangeSecurity();
  void MinuteMore();
  void MinuteLess();
  void ToggleSysopNext();

 private:
  Parts parts_;
};

}  // namespace nimb
