// A command line of the board's taken apart: its metacharacters ("*" and a letter) insert facts
// about the call, and the blanks the command itself holds split it into the program and its
// arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os.h"

namespace nimb {

class CallerRecord;

// The longest text one metacharacter inserts; a longer value is cut.
inline constexpr std::size_t kReplacementCapacity = 40;
// The command line after expansion, as a counted string.
inline constexpr std::size_t kCommandCapacity = 255;

// A command line taken apart: the program's argument vector and the flags its metacharacters
// set.
struct ExpandedCommand {
  std::vector<std::string> argv;  // argv[0]: the program's file; empty when there is none
  bool KeepPort = false;          // *H: the caller's line stays open for the program
  bool KeepWantsChat = true;      // cleared by *#: WantsChat is cleared afterwards
  // The inserted values a shell script refers to, for the program's environment.
  ProgramEnvironment environment;
  // Why the command is not run (an inserted value the shell would run as code); empty when it
  // may run.
  std::string refusal;
};

class CommandExpander {
 public:
  // The facts come from the caller's record; the command processor from the environment.
  struct Parts {
    Os& os;
    const CallerRecord& caller;
  };
  explicit CommandExpander(const Parts& parts) : parts_(parts) {}

  // Expands the metacharacters and splits the command into the program and its arguments.
  // Only the blanks written in the command separate arguments: a blank, a quote or any shell
  // character inside an inserted value stays inside that argument.
  ExpandedCommand ExpandCommand(std::string_view command) const;

  // The command processor: COMSPEC when set, else SHELL, else /bin/sh.
  std::string CommandProcessor() const;

 private:
  Parts parts_;
};

}  // namespace nimb
