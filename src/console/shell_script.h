// The script a command line gives a POSIX shell ("*C /C ..."), with the values its
// metacharacters inserted kept out of the script's text: each inserted run becomes a reference
// to a variable of the program's environment (NIMB_ARG1, NIMB_ARG2, ...), quoted to fit the
// quoting that the sysop's own text has open at that point. A caller's name is then never shell
// syntax, whatever quotes the sysop wrote around it: the shell expands the variable, and what a
// variable holds is not read as code again, except where the sysop's text runs or evaluates it
// (ShellReader names those places), which is refused. A backslash the sysop wrote before a
// metacharacter is taken out: the value is inserted as it is.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/os.h"

namespace nimb {

// One character of an expanded command line, and whether a metacharacter inserted it.
struct CommandPiece {
  char c;
  bool inserted;
};

struct ShellScript {
  std::string text;
  ProgramEnvironment environment;
  // Why the line cannot be run safely; empty when it can.
  std::string refusal;
};

// The prefix of the variables that carry the inserted values.
inline constexpr std::string_view kInsertedValuePrefix = "NIMB_ARG";

ShellScript MakeShellScript(std::span<const CommandPiece> pieces);

}  // namespace nimb
