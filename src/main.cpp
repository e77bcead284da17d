// zombrel: a sysop pager door for RemoteAccess 2.x boards. The board starts it on a node, in
// the node's directory; what its menu line passes beside the options is noted and ignored.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include "door/door.h"
#include "pager/pager.h"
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
      "usage: zombrel [--help | --version] [--dropfile PATH] [ARGUMENT...]\n\n"
      "The board starts zombrel on a node, in the node's directory. Arguments that are not\n"
      "options (a node number, *N, the caller's name) are ignored and noted in the system log.\n"
      "The door reads CONFIG.RA, MODEM.RA, EXITINFO.BBS, DORINFO1.DEF and USERON.BBS, keeps\n"
      "DIE_ZOMB.CFG, NOPAGE.DAT, ZOMB.LOG and the ANSIS screens in its own directory, and\n"
      "writes the caller's record back when it ends. Without CONFIG.RA it takes DOOR32.SYS,\n"
      "DOOR.SYS or DORINFO1.DEF from the node's directory, with nimb.toml in its own.\n\n"
      "  --dropfile PATH   the drop file the board wrote (also NIMB_DROPFILE); CONFIG.RA\n"
      "                    is then not looked for\n\n"
      "Settings, as they are now and where each comes from (names in any letter case):\n");
  for (const Setting& setting : kSettings) {
    const char* value = EnvironmentValue(setting.name);
    PrintSetting(setting.name, value, setting.fallback, setting.meaning);
  }
  PrintFamilySettings();
  std::printf(
      "\nNIMB_CALLER_DEL=backspace takes the caller's DEL (0x7F) as Backspace, as most telnet\n"
      "and SSH clients mean it; the default, delete, keeps it the Delete key.\n"
      "nimbtool check BOARD-DIR [DOOR-DIR] says what the door will find on a board.\n");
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
