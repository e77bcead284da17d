#include "console/external_command.h"

#include <string>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/door_state.h"
#include "console/command_expander.h"
#include "console/program_handover.h"
#include "console/program_permission.h"
#include "console/time_keeping.h"
#include "platform/file_problem.h"
#include "platform/os.h"
#include "support/failures.h"
#include "terminal/terminal_state.h"

namespace nimb {

void ExternalCommands::RunCommand(std::string_view command) {
  Os& os = parts_.os;
  if (parts_.permission.RefuseForConsoleKey("Command")) return;
  const ExpandedCommand expanded = parts_.expander.ExpandCommand(command);
  if (parts_.permission.RefuseExpanded(expanded)) return;

  const bool savedFrozen = parts_.state.TimeFrozen;
  parts_.state.TimeFrozen = true;
  parts_.caller.WriteExitInfo();
  parts_.status.SetStatusLine(kNoStatusLine);
  const std::string returnDir = os.CurrentDir();
  if (!os.ChangeDir(parts_.board.WorkDir.view())) {
    throw RuntimeFailure(kDosPathNotFound, "The door's start directory " +
                                               SysopPath(os, parts_.board.WorkDir.view()) +
                                               " is gone: the program was not run.");
  }
  parts_.caller.WriteUserOnEntry();
  parts_.program.Run(expanded);

  parts_.time.ResetIdle();
  if (!os.ChangeDir(returnDir)) {
    throw RuntimeFailure(kDosPathNotFound, "The directory " + SysopPath(os, returnDir) +
                                               " is gone after the program.");
  }
  parts_.caller.ReadExitInfo();
  if (!expanded.KeepWantsChat) parts_.caller.Record.WantsChat = 0;
  parts_.status.SetStatusLine(parts_.caller.Record.StatusLineMode, StatusRedraw::Forced);
  parts_.state.TimeFrozen = savedFrozen;
  parts_.caller.WriteUserOnEntry();
}

}  // namespace nimb
