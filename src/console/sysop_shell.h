// The sysop's DOS shell (the ALT-J hotkey): ShellLeaveText, the command processor run
// interactively at the sysop's terminal with the local screen saved and cleared, then the screen
// restored and ShellReturnText. Without a sysop terminal only a notice on the status rows.
#pragma once

#include "console/hotkey_table.h"

namespace nimb {

class ConsoleEmulator;
class LanguageTexts;
class ScreenControl;
class StatusLineControl;
class TextOutput;
class CommandRunner;
class ProgramPermission;

class SysopShell {
 public:
  // Whether it may open, the runner of the command processor ("*C"), the status line taken
  // away, the texts around the shell and the screen saved and cleared for it.
  struct Parts {
    ProgramPermission& permission;
    CommandRunner& commands;
    StatusLineControl& status;
    TextOutput& out;
    const LanguageTexts& language;
    ScreenControl& screen;
    ConsoleEmulator& console;
  };
  explicit SysopShell(const Parts& parts) : parts_(parts) {}

  void Bind(HotkeyTable& table);

  void Run();

 private:
  Parts parts_;
};

}  // namespace nimb
