// nimbtool's command line: `mkboard DIR [--from DESC.json]`, `newdoor DIR`, `check BOARD-DIR
// [DOOR-DIR]`, `dump FILE [--json] [--type T]`, `ral build TEXTS OUT.RAL`, `ral dump FILE.RAL
// [--json]` and `attach PATH`; and what `--help` says of each, for the manual page.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace nimbtool {

// Runs one command; returns the exit code: 0 done, 1 a file or description failed, 2 bad usage.
int RunNimbtool(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err);

// An option or an argument as --help names it.
struct OptionHelp {
  std::vector<std::string> names;  // "-h", "--help"; the argument's own name ("DIR")
  std::string value;               // what an option takes ("FILE"); empty for a flag
  std::string meaning;
  bool positional = false;
  bool required = false;
};

// A command ("mkboard", "ral build"): its line of --help, its arguments and options and the text
// after them.
struct CommandHelp {
  std::string name;
  std::string summary;
  std::vector<OptionHelp> options;  // the arguments first, then the options
  std::string footer;
};

struct ToolHelp {
  std::string summary;
  std::vector<OptionHelp> options;  // those of nimbtool itself (--help, --version)
  std::vector<CommandHelp> commands;
};

// What --help says of nimbtool and of every command, with `templateDir` naming the directory of
// the door's templates.
ToolHelp DescribeNimbtool(const std::string& templateDir);

}  // namespace nimbtool
