// A call with the door's external programs, for the tests of what runs them: ConsoleRig, and the
// command line taken apart, whether a program may start, the program run with the caller's
// line, the sysop's terminal and the node's lock handed to it, the runner around it (which the
// markup's command code reaches too) and the sysop's shell, on the simulated platform's programs.
#pragma once

#include "console/command_expander.h"
#include "console/external_command.h"
#include "console/program_handover.h"
#include "console/program_permission.h"
#include "console/sysop_shell.h"
#include "harness/console_rig.h"

namespace nimb::test {

class CommandsRig : public ConsoleRig {
 public:
  explicit CommandsRig(CallerMode mode = CallerMode::Ansi) : CommandsRig(nullptr, mode) {}
  explicit CommandsRig(SimPlatform& simulated, CallerMode mode = CallerMode::Ansi)
      : CommandsRig(&simulated, mode) {}

  int RunCall(const std::function<void(CommandsRig&)>& body) {
    return ConsoleRig::RunCall([&](ConsoleRig&) { body(*this); });
  }

  CommandExpander Expander;
  ProgramHandover Program;
  ProgramPermission Permission;
  ExternalCommands Commands;
  SysopShell DosShell;

 private:
  CommandsRig(SimPlatform* simulated, CallerMode mode)
      : ConsoleRig(simulated, mode),
        Expander({platform.os, Caller}),
        Program({{Port, Caller, Bbs, platform.clock, platform.os, Out, Log},
                 platform.screen,
                 Video,
                 Node}),
        Permission({State, platform.os, Log, Status}),
        Commands({Expander, Permission, Program, Caller, Bbs, platform.os, State, Time, Status}),
        DosShell({Permission, Commands, Status, Out, Language, Screen, Console}) {
    CommandLines.RunWith(Commands);
  }
};

}  // namespace nimb::test
