// The sysop's DOS shell (the ALT-J hotkey): ShellLeaveText, the command processor run
// interactively at the sysop's terminal with the local screen saved and cleared, then the screen
// restored and ShellReturnText. Without a sysop terminal only a notice on the status rows.
#pragma once

#include "console/hotkey_table.h"

namespace nimb {

class ConsoleEmulator;
class LanguageTexts;
class Os;
class ScreenControl;
class StatusLine;
class TextOutput;
class CommandRunner;

class SysopShell {
 public:
  // The runner of the command processor ("*C"), the machine's sysop terminal, the status rows
  // for the notice and the status line taken away, the texts around the shell and the screen
  // saved and cleared for it.
  struct Parts {
    CommandRunner& commands;
    Os& os;
    StatusLine& status;
    TextOutput& out;
    const LanguageTexts& language;
    ScreenControl& screen;
    ConsoleEmulator& console;
  };
  explicit SysopShell(const Parts& parts) : parts_(parts) {}

  void Bind(HotkeyTable& table);

  void Run();

 private:
  // With no sysop terminal a shell would have nothing to talk to: a notice on the local screen
  // instead, and true.
  bool RefuseShellWithoutTerminal();

  Parts parts_;
};

}  // namespace nimb
