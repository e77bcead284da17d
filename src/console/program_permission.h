// Whether a program may start: a hotkey typed at an attached console starts none unless the
// sysop allows it (NIMB_CONSOLE_PROGRAMS=1), a shell needs the sysop's terminal, and a command
// whose inserted value a shell would run as code is not run. Each refusal is told where the
// sysop looks: the status rows, the system log.
#pragma once

#include <string_view>

namespace nimb {

class DoorLog;
class Os;
class StatusLine;
struct DoorState;
struct ExpandedCommand;

class ProgramPermission {
 public:
  // The flag of a hotkey from a console, the machine's environment and terminal, and where a
  // refusal is told.
  struct Parts {
    const DoorState& state;
    Os& os;
    DoorLog& log;
    StatusLine& status;
  };
  explicit ProgramPermission(const Parts& parts) : parts_(parts) {}

  // The notice on the status rows for a program a console's key may not start.
  static constexpr std::string_view kConsoleKeyRefusal =
      "A console's key starts no program: NIMB_CONSOLE_PROGRAMS=1 allows it.";

  // A hotkey from an attached console may not start a program (`what`: "Shell", "Command"):
  // the notice on the sysop's screen and the log line, and true.
  bool RefuseForConsoleKey(std::string_view what);
  // With no sysop terminal a shell would have nothing to talk to: a notice on the status rows
  // instead, and true.
  bool RefuseShellWithoutTerminal();
  // A command its expansion refused: the log line, and true.
  bool RefuseExpanded(const ExpandedCommand& expanded);

 private:
  Parts parts_;
};

}  // namespace nimb
