// zombrel: a sysop pager door for RemoteAccess 2.x boards. The board starts it on a node, in
// the node's directory; what its menu line passes beside the options is noted and ignored.
#include <cstdio>
#include <string>
#include <string_view>

#include "door/door.h"
#include "pager/pager.h"
#include "platform/posix/posix_platform.h"

namespace {

void PrintHelp() {
  std::printf(
      "zombrel " ZOMBREL_VERSION " - sysop pager door for RemoteAccess 2.x (nimb " NIMB_VERSION
      ")\n\n"
      "usage: zombrel [--help | --version] [--dropfile PATH] [ARGUMENT...]\n\n"
      "The board starts zombrel on a node, in the node's directory. Arguments that are not\n"
      "options (a node number, *N, the caller's name) are ignored and noted in the system log.\n"
      "The door reads CONFIG.RA, MODEM.RA, EXITINFO.BBS, DORINFO1.DEF and USERON.BBS, keeps\n"
      "DIE_ZOMB.CFG, NOPAGE.DAT, ZOMB.LOG and the ANSIS screens in its own directory, and\n"
      "writes the caller's record back when it ends. Without CONFIG.RA it takes DOOR32.SYS,\n"
      "DOOR.SYS or DORINFO1.DEF from the node's directory, with nimb.toml in its own.\n\n"
      "  --dropfile PATH   the drop file the board wrote (also NIMB_DROPFILE); CONFIG.RA\n"
      "                    is then not looked for\n\n"
      "Settings come from the environment: RA, COMSPEC, NimbChat, NIMB_DOORDIR,\n"
      "NIMB_COM<n>, NIMB_DRIVE_<X>, NIMB_CONSOLE, NIMB_CONSOLE_SOCKET, NIMB_SPEAKER,\n"
      "NIMB_SCROLLLOCK, NIMB_CALLER_DEL, NIMB_PAGE_HOOK, NIMB_DROPFILE. See the README for\n"
      "their meaning.\n\n"
      "NIMB_CALLER_DEL=backspace takes the caller's DEL (0x7F) as Backspace, as most telnet\n"
      "and SSH clients mean it; the default, delete, keeps it the Delete key.\n");
}

// What the command line asks for: an answer of its own, an error, or a run of the door.
struct CommandLine {
  enum class Action { Run, Help, Version, Error } action = Action::Run;
  std::string ignored;  // the arguments that are not options, joined by blanks
  std::string error;
  std::string dropFile;  // --dropfile PATH
};

// The value of an option that takes one: "--name=VALUE" or "--name VALUE". Answers false when
// `argument` is not that option.
bool OptionValue(std::string_view name, int argc, char** argv, int& i, std::string& value,
                 std::string& error) {
  const std::string_view argument = argv[i];
  if (argument.substr(0, name.size()) != name) return false;
  const std::string_view rest = argument.substr(name.size());
  if (!rest.empty() && rest.front() == '=') {
    value = rest.substr(1);
  } else if (!rest.empty()) {
    return false;
  } else if (i + 1 < argc) {
    value = argv[++i];
  } else {
    error = "zombrel: " + std::string(name) + " needs a value (zombrel --help lists the options)";
    return true;
  }
  if (value.empty()) {
    error = "zombrel: " + std::string(name) + " needs a value (zombrel --help lists the options)";
  }
  return true;
}

// An option starts with "-" and a letter, or is "--word"; "-" alone, "*N", "1" and "-1" are
// arguments a board's menu line may pass.
bool IsOption(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  const char next = argument[1];
  return next == '-' || (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z');
}

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !IsOption(argument)) {
      if (!line.ignored.empty()) line.ignored += ' ';
      line.ignored += argument;
    } else if (argument == "--help" || argument == "-h") {
      return {CommandLine::Action::Help, {}, {}, {}};
    } else if (argument == "--version" || argument == "-V") {
      return {CommandLine::Action::Version, {}, {}, {}};
    } else if (std::string error; OptionValue("--dropfile", argc, argv, i, line.dropFile, error)) {
      if (!error.empty()) return {CommandLine::Action::Error, {}, error, {}};
    } else {
      return {CommandLine::Action::Error,
              {},
              "zombrel: unknown option " + std::string(argument) +
                  " (zombrel --help lists the options)",
              {}};
    }
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ReadCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::Help:
      PrintHelp();
      return 0;
    case CommandLine::Action::Version:
      std::printf("zombrel " ZOMBREL_VERSION " (nimb " NIMB_VERSION ")\n");
      return 0;
    case CommandLine::Action::Error:
      std::fprintf(stderr, "%s\n", line.error.c_str());
      return 2;
    case CommandLine::Action::Run:
      break;
  }
  nimb::PosixPlatform machine;
  nimb::Door door(machine.platform());
  door.Options.IgnoredArguments = line.ignored;
  door.Bbs.DropFileSetting = line.dropFile.empty()
                                 ? machine.platform().os.GetEnv("NIMB_DROPFILE").value_or("")
                                 : line.dropFile;
  zombrel::Pager pager(door);
  return door.Run([&] { pager.PagerMain(); });
}
