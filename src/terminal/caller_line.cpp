#include "terminal/caller_line.h"

#include <string>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/door_log.h"
#include "platform/clock.h"
#include "platform/os.h"
#include "support/cp437.h"
#include "support/failures.h"
#include "support/text.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"

namespace nimb {

namespace {

// Why the port did not answer, for the sysop: a drop file without a port names no line at all;
// otherwise the driver knows which setting it read and what went wrong.
std::string LineFailure(const CallerLineParts& parts) {
  if (parts.caller.ComPortNumber == 0) {
    const BoardConfig& board = parts.board;
    const ShortStr& dir = board.Config.MultiLine ? board.StartDir : board.SystemDir;
    const std::string where = parts.os.HostPath(dir.view());
    return parts.caller.DorInfoLoaded
               ? "DORINFO1.DEF in " + where +
                     " names no COM port on its line 4 (COM0, or nothing); a remote caller's "
                     "port goes there (COM1)"
               : "no DORINFO1.DEF in " + where +
                     ", so no COM port is known; the board writes it for a remote caller, its "
                     "line 4 naming the port (COM1)";
  }
  std::string failure = parts.port.Driver().InitFailure();
  return failure.empty() ? "the caller's line did not open" : failure;
}

void ExplainLineFailure(const CallerLineParts& parts) {
  // It quotes the setting's value and the drop file's directory as they came.
  const std::string failure = VisibleControls(LineFailure(parts));
  parts.os.WriteDiagnostic(failure);
  if (parts.board.ConfigLoaded) parts.log.WriteDoorLog(Utf8ToCp437(failure).value_or(failure));
}

}  // namespace

void OpenCallerLine(const CallerLineParts& parts, LineOpening when) {
  CommPort& port = parts.port;
  if (port.LocalMode || parts.caller.Record.UserName.empty()) return;
  // COM0 (no port in the drop file) gives index 0xFFFF, which no driver answers for.
  port.SetPortIndex(static_cast<std::uint16_t>(parts.caller.ComPortNumber - 1));
  if (port.InitPort()) {
    parts.clock.WatchDescriptor(port.Driver().WaitDescriptor());
    return;
  }
  // From here on the door has the local side only: with the output device installed (the line
  // taken back after a program), its waits must not take the missing port for a lost carrier
  // before the message is out.
  port.SetPortIndex(kLocalPort);
  port.LocalMode = true;
  // An alert, so that it reaches stderr also when the output device is installed.
  parts.out.WriteAlert("Unable to initialize fossil driver!!");
  ExplainLineFailure(parts);
  parts.out.Write("\a\a\a");
  if (when == LineOpening::kAtStart) FailStart();
  // A board of today's, which hands down its caller in a drop file, hears of the failure as of
  // its drop file's; a RemoteAccess board expects 0 from a door.
  EndDoor(parts.board.BbsDetectState == kBoardDropFile ? 1 : 0);
}

}  // namespace nimb
