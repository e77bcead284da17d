#include "console/program_permission.h"

#include <string>

#include "board/door_log.h"
#include "board/door_state.h"
#include "console/command_expander.h"
#include "console/status_line.h"
#include "platform/os.h"

namespace nimb {

bool ProgramPermission::RefuseForConsoleKey(std::string_view what) {
  if (!parts_.state.HotkeyFromConsole) return false;
  if (parts_.os.GetEnv("NIMB_CONSOLE_PROGRAMS").value_or("") == "1") return false;
  parts_.log.WriteDoorLog(std::string(what) + " not run: the key came from an attached console.");
  parts_.status.ShowNotice(kConsoleKeyRefusal);
  return true;
}

// The shell runs at the sysop's terminal; without one (a caller on stdio with nobody at the
// machine, say) there is nowhere to open it, and the caller is told nothing. The notice is on
// the status rows, so that what the caller sees stays the sysop's picture too.
bool ProgramPermission::RefuseShellWithoutTerminal() {
  if (parts_.os.HasSysopTerminal()) return false;
  parts_.status.ShowNotice("No sysop terminal: the shell is not opened.");
  return true;
}

bool ProgramPermission::RefuseExpanded(const ExpandedCommand& expanded) {
  if (expanded.refusal.empty()) return false;
  parts_.log.WriteDoorLog("Command not run: " + expanded.refusal + ".");
  return true;
}

}  // namespace nimb
