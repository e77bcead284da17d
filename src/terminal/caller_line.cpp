#include "terminal/caller_line.h"

#include "board/caller_record.h"
#include "platform/clock.h"
#include "support/failures.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"

namespace nimb {

void OpenCallerLine(CommPort& port, const CallerRecord& caller, Clock& clock, TextOutput& out) {
  if (port.LocalMode || caller.Record.UserName.empty()) return;
  // COM0 (no port in the drop file) gives index 0xFFFF, which no driver answers for.
  port.SetPortIndex(static_cast<std::uint16_t>(caller.ComPortNumber - 1));
  if (port.InitPort()) {
    clock.WatchDescriptor(port.Driver().WaitDescriptor());
    return;
  }
  port.SetPortIndex(kLocalPort);
  out.WriteLine("Unable to initialize fossil driver!!");
  out.Write("\a\a\a");
  EndDoor(0);
}

}  // namespace nimb
