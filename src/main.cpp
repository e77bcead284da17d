// zombrel: a sysop pager door for RemoteAccess 2.x boards. The board starts it on a node, in
// the node's directory; what its menu line passes beside the options is noted and ignored.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "board/board_search.h"
#include "door/door.h"
#include "pager/pager.h"
#include "platform/posix/named_line.h"
#include "platform/posix/posix_platform.h"

namespace {

// A setting the door reads from the environment, with what it is when the environment does not
// set it.
struct Setting {
  const char* name;
  const char* fallback;
  const char* meaning;
};

constexpr Setting kSettings[] = {
    {"RA", "none", "the board's system directory, where CONFIG.RA is looked for second"},
    {"NIMB_DROPFILE", "none: CONFIG.RA, else a drop file of the node's directory",
     "the drop file the board wrote (as --dropfile)"},
    {"NIMB_DOORDIR", "the program's own directory",
     "the door directory: DIE_ZOMB.CFG, ZOMB.LOG, ANSIS, nimb.toml"},
    {"NIMB_COM1", "/dev/ttyS0 (NIMB_COM<n>: /dev/ttyS<n-1>)",
     "the caller's line on COM n: a device, fd:N, fd:N:raw, stdio"},
    {"NIMB_TELNET", "1", "0: an inherited socket carries no telnet"},
    {"NIMB_CHARSET", "cp437", "utf-8: the caller's terminal takes UTF-8"},
    {"NIMB_CONSOLE", "auto", "the sysop's screen: tty, none or auto"},
    {"NIMB_CONSOLE_SOCKET", "none: no socket",
     "the attachable console's socket (*N: the node), for nimbtool attach"},
    {"NIMB_SPEAKER", "auto", "the page tone: alsa, console, bell, wav:PATH, off or auto"},
    {"NIMB_SCROLLLOCK", "off", "1: Scroll Lock counts as on (a quiet page)"},
    {"NIMB_CALLER_DEL", "delete", "backspace: the caller's DEL (0x7F) is Backspace"},
    {"NIMB_PAGE_HOOK", "none", "a program started when a page starts and ends"},
    {"COMSPEC", "SHELL, else /bin/sh", "the command processor that *C names"},
    {"NimbChat", "ANS AVT EMSI", "the full-screen chats allowed"},
};

// The environment's entry for `name`, matched without regard to letter case as the door
// matches it; nullptr when there is none.
const char* EnvironmentValue(std::string_view name) {
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    const auto equals = text.find('=');
    if (equals != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(text[i])) ==
             std::toupper(static_cast<unsigned char>(name[i]));
    }
    if (same) return *entry + equals + 1;
  }
  return nullptr;
}

// "NAME=VALUE (from the environment)", or "NAME not set (default: ...)", then its meaning.
void PrintSetting(const char* name, const char* value, const char* fallback, const char* meaning) {
  if (value) {
    std::printf("  %s=%s (from the environment)\n      %s\n", name, value, meaning);
  } else {
    std::printf("  %s not set (default: %s)\n      %s\n", name, fallback, meaning);
  }
}

// NIMB_COM<n> and NIMB_DRIVE_<X> beyond the ones listed: each that the environment sets.
void PrintFamilySettings() {
  for (char** entry = environ; *entry; ++entry) {
    std::string name(*entry, std::strcspn(*entry, "="));
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool drive = upper.size() == 12 && upper.starts_with("NIMB_DRIVE_");
    const bool port = upper.starts_with("NIMB_COM") && upper.size() > 8 && upper != "NIMB_COM1" &&
                      upper.find_first_not_of("0123456789", 8) == std::string::npos;
    if (!drive && !port) continue;
    PrintSetting(name.c_str(), *entry + name.size() + 1, "",
                 drive ? "the host directory of this DOS drive" : "the caller's line on this COM");
  }
  if (!EnvironmentValue("NIMB_DRIVE_C")) {
    PrintSetting("NIMB_DRIVE_<X>", nullptr, "none: the drive is not mapped",
                 "the host directory of DOS drive X (NIMB_DRIVE_C=/srv/bbs)");
  }
}

void PrintHelp() {
  std::printf(
      "zombrel " ZOMBREL_VERSION " - sysop pager door for RemoteAccess 2.x (nimb " NIMB_VERSION
      ")\n\n"
      "usage: zombrel [--help | --version] [--dropfile PATH] [--line LINE] [--charset SET]\n"
      "               [ARGUMENT...]\n\n"
      "The board starts zombrel on a node, in the node's directory. Arguments that are not\n"
      "options (a node number, *N, the caller's name) are ignored and noted in the system log.\n"
      "The door reads CONFIG.RA, MODEM.RA, EXITINFO.BBS, DORINFO1.DEF and USERON.BBS, keeps\n"
      "DIE_ZOMB.CFG, NOPAGE.DAT, ZOMB.LOG and the ANSIS screens in its own directory, and\n"
      "writes the caller's record back when it ends. Without CONFIG.RA it takes DOOR32.SYS,\n"
      "DOOR.SYS or DORINFO1.DEF from the node's directory, with nimb.toml in its own.\n\n"
      "  --dropfile PATH   the drop file the board wrote (also NIMB_DROPFILE); CONFIG.RA\n"
      "                    is then not looked for\n"
      "  --line LINE       the caller's line, in place of NIMB_COM<n> and of the handle in\n"
      "                    DOOR32.SYS: a device, fd:N (a telnet socket), fd:N:raw, stdio,\n"
      "                    or tcp:ADDR:PORT[:raw] to connect to a board that waits on a\n"
      "                    TCP port (a numeric address: tcp:127.0.0.1:5000, tcp:[::1]:5000)\n"
      "  --charset SET     cp437 (the default) or utf-8: the caller's terminal takes UTF-8\n"
      "                    (also NIMB_CHARSET)\n\n"
      "DOOR32.SYS names the caller's line by its handle: a socket is spoken to in telnet\n"
      "(NIMB_TELNET=0: the bytes as they are), a terminal is the device on it, a pipe on\n"
      "0 or 1 the standard streams.\n\n"
      "Settings, as they are now and where each comes from (names in any letter case):\n");
  for (const Setting& setting : kSettings) {
    const char* value = EnvironmentValue(setting.name);
    PrintSetting(setting.name, value, setting.fallback, setting.meaning);
  }
  PrintFamilySettings();
  std::printf(
      "\nNIMB_CALLER_DEL=backspace takes the caller's DEL (0x7F) as Backspace, as most telnet\n"
      "and SSH clients mean it; the default, delete, keeps it the Delete key.\n"
      "nimbtool check BOARD-DIR [DOOR-DIR] says what the door will find on a board.\n\n"
      "Exit status: 0 when the door ran its course; 1 when its start failed (no board, a\n"
      "file or the caller's line it cannot use: the message says which, and nothing is\n"
      "written back); 2 for a command line it does not take; after a run-time failure its\n"
      "number (2 file not found, 3 path not found, 5 access denied, 100 read error, 101\n"
      "write error, 106 a malformed number in DIE_ZOMB.CFG, 203 out of memory, 217 any\n"
      "other).\n");
}

// What the command line asks for: an answer of its own, an error, or a run of the door.
struct CommandLine {
  enum class Action { Run, Help, Version, Error } action = Action::Run;
  std::string ignored;  // the arguments that are not options, joined by blanks
  std::string error;
  std::string dropFile;                        // --dropfile PATH
  std::string callerLine;                      // --line LINE
  std::optional<nimb::CallerCharset> charset;  // --charset SET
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

CommandLine Answer(CommandLine::Action action, std::string error = {}) {
  CommandLine answer;
  answer.action = action;
  answer.error = std::move(error);
  return answer;
}

CommandLine Failed(std::string error) {
  return Answer(CommandLine::Action::Error, std::move(error));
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
      return Answer(CommandLine::Action::Help);
    } else if (argument == "--version" || argument == "-V") {
      return Answer(CommandLine::Action::Version);
    } else if (std::string error; OptionValue("--dropfile", argc, argv, i, line.dropFile, error) ||
                                  OptionValue("--line", argc, argv, i, line.callerLine, error)) {
      if (!error.empty()) return Failed(error);
    } else if (std::string charset; OptionValue("--charset", argc, argv, i, charset, error)) {
      if (!error.empty()) return Failed(error);
      line.charset = nimb::ParseCallerCharset(charset);
      if (!line.charset) {
        return Failed("zombrel: --charset " + charset + ": unknown character set (cp437 or utf-8)");
      }
    } else {
      return Failed("zombrel: unknown option " + std::string(argument) +
                    " (zombrel --help lists the options)");
    }
  }
  return line;
}

// The caller's line as the board names it in place of NIMB_COM<n>: DOOR32.SYS says whether the
// caller is local and otherwise hands down the line's descriptor; --line wins over the handle.
std::optional<nimb::PortLine> NameCallerLine(nimb::Os& os, const CommandLine& line,
                                             const std::string& dropFile) {
  const auto door32 = nimb::PeekDoor32(os, dropFile);
  if (door32 && door32->connection == nimb::CallerConnection::Local) {
    return nimb::LocalCallerLine();
  }
  if (!line.callerLine.empty()) return nimb::LineFromOption(line.callerLine);
  if (!door32) return std::nullopt;
  const auto env = [&os](std::string_view name) { return os.GetEnv(name); };
  const auto note = [&os](std::string_view text) { os.WriteDiagnostic(text); };
  return nimb::LineForHandle(door32->handle, nimb::ReadTelnetSetting(env, note));
}

// Whether the door will find a board that gives only a drop file, as its start will look.
bool OnDropFileBoard(nimb::Os& os, const std::string& dropFile) {
  return nimb::FindBoardFromHere(os, dropFile).found == nimb::BoardPlace::Found::kDropFile;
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
  std::string dropFile = line.dropFile;
  bool dropFileBoard = false;
  nimb::PosixPlatform::Setup setup;
  setup.charset = line.charset;
  setup.nameLine = [&](nimb::Os& os) {
    if (dropFile.empty()) dropFile = os.GetEnv("NIMB_DROPFILE").value_or("");
    dropFileBoard = OnDropFileBoard(os, dropFile);
    return NameCallerLine(os, line, dropFile);
  };
  nimb::PosixPlatform machine(setup);
  if (dropFileBoard) machine.SayWhenLineDefaults();
  nimb::Door door(machine.platform());
  door.Options.IgnoredArguments = line.ignored;
  door.Options.Charset = machine.Charset();
  door.Bbs.DropFileSetting = dropFile;
  zombrel::Pager pager(door);
  return door.Run([&] { pager.PagerMain(); });
}
