#include "console/sysop_shell.h"

#include "board/language_texts.h"
#include "console/program_permission.h"
#include "markup/command_runner.h"
#include "support/scan_codes.h"
#include "support/text_output.h"
#include "terminal/console_emulator.h"
#include "terminal/screen_control.h"
#include "terminal/terminal_state.h"

namespace nimb {

void SysopShell::Bind(HotkeyTable& table) {
  table[kScanAltJ] = [this] { Run(); };
}

void SysopShell::Run() {
  ProgramPermission& permission = parts_.permission;
  if (permission.RefuseForConsoleKey("Shell") || permission.RefuseShellWithoutTerminal()) return;
  parts_.out.Write(parts_.language.ShellLeaveText.view());
  auto screen = parts_.screen.SaveScreenArea(1, 1, kScreenColumns, kScreenRows);
  parts_.status.SetStatusLine(kNoStatusLine);
  parts_.console.ClearWindow();
  parts_.commands.RunCommand("*C");
  parts_.screen.RestoreScreenArea(std::move(screen));
  parts_.out.Write(parts_.language.ShellReturnText.view());
}

}  // namespace nimb
