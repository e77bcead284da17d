// External programs started while the door keeps the call: the sysop's shell and macros, an
// external chat program and the markup's command code. The program gets the caller record and
// the who-is-on entry in their current state and runs in the board's start directory, with the
// door's time frozen and its status line taken away; the door takes everything back afterwards.
#pragma once

#include <string_view>

#include "markup/command_runner.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class CommandExpander;
class Os;
class ProgramHandover;
class ProgramPermission;
class StatusLineControl;
class TimeKeeping;
struct DoorState;

class ExternalCommands final : public CommandRunner {
 public:
  // The command line taken apart and whether it may run, the program run with the line, the
  // sysop's terminal and the node handed to it; the caller's record and the start directory
  // around it; the door's time and status line meanwhile.
  struct Parts {
    const CommandExpander& expander;
    ProgramPermission& permission;
    ProgramHandover& program;
    CallerRecord& caller;
    const BoardConfig& board;
    Os& os;
    DoorState& state;
    TimeKeeping& time;
    StatusLineControl& status;
  };
  explicit ExternalCommands(const Parts& parts) : parts_(parts) {}

  // Runs the command and waits for the program to end; a program that cannot be started is
  // passed over silently. Its exit code is not reported. A hotkey typed at an attached console
  // starts no program unless NIMB_CONSOLE_PROGRAMS=1: the sysop's screen says so and the log.
  void RunCommand(std::string_view command) override;

 private:
  Parts parts_;
};

}  // namespace nimb
