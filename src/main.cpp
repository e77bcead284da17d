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
      "usage: zombrel [--help | --version] [ARGUMENT...]\n\n"
      "The board starts zombrel on a node, in the node's directory. Arguments that are not\n"
      "options (a node number, *N, the caller's name) are ignored and noted in the system log.\n"
      "The door reads CONFIG.RA, MODEM.RA, EXITINFO.BBS, DORINFO1.DEF and USERON.BBS, keeps\n"
      "DIE_ZOMB.CFG, NOPAGE.DAT, ZOMB.LOG and the ANSIS screens in its own directory, and\n"
      "writes the caller's record back when it ends.\n\n"
      "Settings come from the environment: RA, COMSPEC, NimbChat, NIMB_DOORDIR,\n"
      "NIMB_COM<n>, NIMB_DRIVE_<X>, NIMB_CONSOLE, NIMB_CONSOLE_SOCKET, NIMB_SPEAKER,\n"
      "NIMB_SCROLLLOCK, NIMB_PAGE_HOOK.\n"
      "See the README for their meaning.\n");
}

// What the command line asks for: an answer of its own, an error, or a run of the door.
struct CommandLine {
  enum class Action { Run, Help, Version, Error } action = Action::Run;
  std::string ignored;  // the arguments that are not options, joined by blanks
  std::string error;
};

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
      return {CommandLine::Action::Help, {}, {}};
    } else if (argument == "--version" || argument == "-V") {
      return {CommandLine::Action::Version, {}, {}};
    } else {
      return {CommandLine::Action::Error,
              {},
              "zombrel: unknown option " + std::string(argument) +
                  " (zombrel --help lists the options)"};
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
  zombrel::Pager pager(door);
  return door.Run([&] { pager.PagerMain(); });
}
