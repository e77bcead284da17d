#include "console/sysop_shell.h"

#include "board/language_texts.h"
#include "console/status_line.h"
#include "markup/command_runner.h"
#include "platform/os.h"
#include "support/scan_codes.h"
#include "support/text_output.h"
#include "terminal/console_emulator.h"
#include "terminal/screen_control.h"

namespace nimb {

// The shell runs at the sysop's terminal; without one (a caller on stdio with nobody at the
// machine, say) there is nowhere to open it, and the caller is told nothing. The notice is on
// the status rows, so that what the caller sees stays the sysop's picture too.
bool SysopShell::RefuseShellWithoutTerminal() {
  if (parts_.os.HasSysopTerminal()) return false;
  parts_.status.ShowNotice("No sysop terminal: the shell is not opened.");
  return true;
}

void SysopShell::Bind(HotkeyTable& table) {
  table[kScanAltJ] = [this] { Run(); };
}

void SysopShell::Run() {
  if (RefuseShellWithoutTerminal()) return;
  parts_.out.Write(parts_.language.ShellLeaveText.view());
  auto screen = parts_.screen.SaveScreenArea(1, 1, kScreenColumns, kScreenRows);
  parts_.status.SetStatusLine(kNoStatusLine);
  parts_.console.ClearWindow();
  parts_.commands.RunCommand("*C");
  parts_.screen.RestoreScreenArea(std::move(screen));
  parts_.out.Write(parts_.language.ShellReturnText.view());
}

}  // namespace nimb
