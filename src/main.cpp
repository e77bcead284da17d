// zombrel: a sysop pager door for RemoteAccess 2.x boards. The board starts it on a node, in
// the node's directory; what its menu line passes beside the options is noted and ignored.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "board/board_search.h"
#include "door/door.h"
#include "pager/pager.h"
#include "pager/program_help.h"
#include "platform/posix/named_line.h"
#include "platform/posix/posix_platform.h"
#include "support/text.h"

namespace {

// The environment's entry for `name`, matched without regard to letter case as the door
// matches it; nullptr when there is none.
const char* EnvironmentValue(std::string_view name) {
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    const auto equals = text.find('=');
    // The length test comes first: it keeps text[i] within the name and stops RA from matching
    // RATE=1. An entry without an equals sign gives npos and is passed over.
    if (equals != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      // toupper takes only unsigned char values or EOF, and a plain char can be negative, hence
      // the casts.
      same = std::toupper(static_cast<unsigned char>(text[i])) ==
             std::toupper(static_cast<unsigned char>(name[i]));
    }
    // The pointer leads into the environment itself, so it holds only while the environment is
    // unchanged. RA= gives an empty string, not nullptr, and so counts as set.
    if (same) return *entry + equals + 1;
  }
  return nullptr;
}

constexpr std::size_t kHelpWidth = 80;

// `text` in lines of at most kHelpWidth columns, each but the first led by `indent` blanks
// (the first continues where `line` stands).
void PrintWrapped(std::string line, std::string_view text, std::size_t indent) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    const bool joined = !line.empty() && line.back() != ' ';
    if (line.find_first_not_of(' ') != std::string::npos &&
        line.size() + (joined ? 1 : 0) + word.size() > kHelpWidth) {
      std::printf("%s\n", line.c_str());
      line.assign(indent, ' ');
    } else if (joined) {
      line += ' ';
    }
    line += word;
    at = end + 1;
  }
  std::printf("%s\n", line.c_str());
}

// "  -D, --dropfile PATH  the drop file ...", the meaning in a column of its own.
void PrintOption(const zombrel::HelpOption& option) {
  constexpr std::size_t kMeaningColumn = 22;
  std::string names = "  " + std::string(option.names);
  if (!option.argument.empty()) names += " " + std::string(option.argument);
  if (names.size() + 2 > kMeaningColumn) {
    std::printf("%s\n", names.c_str());
    names.clear();
  }
  names.resize(kMeaningColumn, ' ');
  PrintWrapped(names, option.meaning, kMeaningColumn);
}

// "NAME=VALUE (from the environment)", or "NAME not set (default: ...)", then its meaning.
void PrintSetting(std::string_view name, const char* value, std::string_view fallback,
                  std::string_view meaning) {
  const std::string shown(name);
  if (value) {
    PrintWrapped("  " + shown + "=" + value, "(from the environment)", 6);
  } else {
    PrintWrapped("  " + shown + " not set", "(default: " + std::string(fallback) + ")", 6);
  }
  PrintWrapped(std::string(6, ' '), meaning, 6);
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
    PrintSetting(name, *entry + name.size() + 1, "",
                 drive ? "the host directory of this DOS drive" : "the caller's line on this COM");
  }
}

void PrintHelp() {
  std::printf("zombrel " ZOMBREL_VERSION " - %.*s (nimb " NIMB_VERSION ")\n\n",
              static_cast<int>(zombrel::kProgramSummary.size()), zombrel::kProgramSummary.data());
  std::string usage = "usage: zombrel";
  for (std::string_view group : zombrel::kProgramUsage) {
    if (usage.size() + 1 + group.size() > kHelpWidth) {
      std::printf("%s\n", usage.c_str());
      usage.assign(14, ' ');
    }
    usage += " " + std::string(group);
  }
  std::printf(
      "%s\n\n"
      "The board starts zombrel on a node, in the node's directory. The door reads CONFIG.RA,\n"
      "MODEM.RA, EXITINFO.BBS, DORINFO1.DEF and USERON.BBS, keeps DIE_ZOMB.CFG, NOPAGE.DAT,\n"
      "ZOMB.LOG and the ANSIS screens in its own directory, and writes the caller's record\n"
      "back when it ends. Without CONFIG.RA it takes DOOR32.SYS, DOOR.SYS or DORINFO1.DEF from\n"
      "the node's directory, with nimb.toml in its own.\n\n",
      usage.c_str());
  for (const zombrel::HelpOption& option : zombrel::ProgramOptions()) PrintOption(option);
  std::printf(
      "\nDOOR32.SYS names the caller's line by its handle: a socket is spoken to in telnet\n"
      "(NIMB_TELNET=0: the bytes as they are), a terminal is the device on it, a pipe on\n"
      "0 or 1 the standard streams.\n\n"
      "Settings, as they are now and where each comes from (names in any letter case):\n");
  for (const zombrel::HelpSetting& setting : zombrel::ProgramSettings()) {
    PrintSetting(setting.name, EnvironmentValue(setting.name), setting.fallback, setting.meaning);
  }
  PrintFamilySettings();
  std::printf("\nExit codes:\n");
  for (const zombrel::HelpExitCode& exit : zombrel::ProgramExitCodes()) {
    std::string code = "  " + std::string(exit.code);
    code.resize(7, ' ');
    PrintWrapped(code, exit.meaning, 7);
  }
  std::printf("\nnimbtool check BOARD-DIR [DOOR-DIR] says what the door will find on a board.\n");
}

// What the command line asks for: an answer of its own, an error, or a run of the door.
struct CommandLine {
  enum class Action { Run, Help, Version, Error } action = Action::Run;
  // The arguments that are not options, with -N NODE and -H HANDLE, as the board passed them.
  std::vector<std::string> ignored;
  // Those of them that name a drop file (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF): the board when
  // there is no CONFIG.RA.
  std::vector<std::string> dropFileArguments;
  std::string error;
  std::string dropFile;                        // --dropfile PATH, -D PATH
  std::string callerLine;                      // --line LINE
  std::optional<nimb::CallerCharset> charset;  // --charset SET
};

// The value of an option that takes one: "--name=VALUE" or "--name VALUE". Answers false when
// `argument` is not that option.
bool OptionValue(std::string_view name, int argc, char** argv, int& i, std::string& value,
                 std::string& error) {
  const std::string_view argument = argv[i];
  // Only a prefix is compared here, so --lineup gets past this test for --line; what follows the
  // name decides below.
  if (argument.substr(0, name.size()) != name) return false;
  const std::string_view rest = argument.substr(name.size());
  if (!rest.empty() && rest.front() == '=') {
    value = rest.substr(1);
  } else if (!rest.empty()) {
    return false;
  } else if (i + 1 < argc) {
    // Moving the caller's index on keeps the value from being read as an argument of its own. It
    // is taken whatever it looks like: --line --help makes --help the line.
    value = argv[++i];
  } else {
    error = "zombrel: " + std::string(name) + " needs a value (zombrel --help lists the options)";
    // True with an error set: the option was recognised but cannot be used, so callers must look
    // at the error before the value.
    return true;
  }
  // Catches --line= and an empty next argument alike, which leaves the empty string free to mean
  // that the option was not given.
  if (value.empty()) {
    error = "zombrel: " + std::string(name) + " needs a value (zombrel --help lists the options)";
  }
  return true;
}

// A short option of many doors, "-X VALUE" or "-XVALUE": answers false when `argument` is
// another. `value` is empty when the command line ends after "-X".
bool ShortOptionValue(char letter, int argc, char** argv, int& i, std::string& value) {
  const std::string_view argument = argv[i];
  if (argument.size() < 2 || argument[0] != '-' || argument[1] != letter) return false;
  if (argument.size() > 2) {
    value = argument.substr(2);
  } else if (i + 1 < argc) {
    value = argv[++i];
  } else {
    value.clear();
  }
  return true;
}

// An option starts with "-" and a letter, or is "--word"; "-" alone, "*N", "1" and "-1" are
// arguments a board's menu line may pass.
bool IsOption(std::string_view argument) {
  // The length test also guards the read of argument[1]. A bare -- counts as an option here, so
  // ReadCommandLine must deal with it first.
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
    std::string value;
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !IsOption(argument)) {
      line.ignored.emplace_back(argument);
      if (nimb::DropFileKindNamed(argument)) line.dropFileArguments.emplace_back(argument);
    } else if (ShortOptionValue('D', argc, argv, i, value)) {
      // Many doors' form of --dropfile.
      if (value.empty()) {
        return Failed("zombrel: -D needs a value (zombrel --help lists the options)");
      }
      line.dropFile = value;
    } else if (const int first = i; ShortOptionValue('N', argc, argv, i, value) ||
                                    ShortOptionValue('H', argc, argv, i, value)) {
      // The node and the caller's handle, as many doors take them: the door has both from the
      // board's files, so they are menu arguments like any other.
      for (int taken = first; taken <= i; ++taken) line.ignored.emplace_back(argv[taken]);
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
  const auto door32 = nimb::PeekDoor32(os, dropFile, line.dropFileArguments);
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
bool OnDropFileBoard(nimb::Os& os, const CommandLine& line, const std::string& dropFile) {
  return nimb::FindBoardFromHere(os, dropFile, line.dropFileArguments).found ==
         nimb::BoardPlace::Found::kDropFile;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is read: a signal from now on ends the door through its shut-down.
  nimb::PosixOs::InstallSignalHandlers();
  const CommandLine line = ReadCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::Help:
      PrintHelp();
      return 0;
    case CommandLine::Action::Version:
      std::printf("zombrel " ZOMBREL_VERSION " (nimb " NIMB_VERSION ")\n");
      return 0;
    case CommandLine::Action::Error:
      std::fprintf(stderr, "%s\n", nimb::VisibleControls(line.error).c_str());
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
    dropFileBoard = OnDropFileBoard(os, line, dropFile);
    return NameCallerLine(os, line, dropFile);
  };
  nimb::PosixPlatform machine(setup);
  if (dropFileBoard) machine.SayWhenLineDefaults();
  nimb::Door door(machine.platform());
  door.Options.IgnoredArguments = line.ignored;
  door.Options.Charset = machine.Charset();
  door.Bbs.DropFileSetting = dropFile;
  door.Bbs.DropFileArguments = line.dropFileArguments;
  zombrel::Pager pager(door);
  return door.Run([&] { pager.PagerMain(); });
}
