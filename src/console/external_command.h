// External programs started while the door keeps the call: the sysop's DOS shell, the command
// macros, an external chat program and the markup's command code. A command line holds
// metacharacters ("*" and a letter) that insert facts about the call; the program gets the
// caller record and the who-is-on entry in their current state, and the door takes everything
// back afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "markup/command_runner.h"
#include "platform/os.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class Clock;
class CommPort;
class ConsoleEmulator;
class DoorLog;
class LanguageTexts;
class LocalScreen;
class NodeLock;
class Os;
class ScreenControl;
class StatusLine;
class TextOutput;
class TimeKeeping;
struct DoorState;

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

class ExternalCommands final : public CommandRunner {
 public:
  // A program gets the caller's record and line in their current state, the sysop's terminal
  // and the machine; the door takes them back afterwards.
  struct Parts {
    Os& os;
    LocalScreen& display;
    Clock& clock;
    DoorState& state;
    CallerRecord& caller;
    const BoardConfig& board;
    StatusLine& status;
    CommPort& port;
    TextOutput& out;
    ScreenControl& screen;
    ConsoleEmulator& console;
    TimeKeeping& time;
    const LanguageTexts& language;
    DoorLog& log;
    // Handed to the program with the record (it may be a door of its own on this node), and
    // taken back after it.
    NodeLock& nodeLock;
  };
  explicit ExternalCommands(const Parts& parts) : parts_(parts) {}

  // A hotkey from an attached console may not start a program (`what`: "Shell", "Command"):
  // the notice on the sysop's screen and the log line, and true.
  bool RefuseForConsoleKey(std::string_view what);

  // The notice on the status rows for a program a console's key may not start.
  static constexpr std::string_view kConsoleKeyRefusal =
      "A console's key starts no program: NIMB_CONSOLE_PROGRAMS=1 allows it.";

  // Expands the metacharacters and splits the command into the program and its arguments.
  // Only the blanks written in the command separate arguments: a blank, a quote or any shell
  // character inside an inserted value stays inside that argument.
  ExpandedCommand ExpandCommand(std::string_view command) const;

  // Runs the command and waits for the program to end; a program that cannot be started is
  // passed over silently. Its exit code is not reported. A hotkey typed at an attached console
  // starts no program unless NIMB_CONSOLE_PROGRAMS=1: the sysop's screen says so and the log.
  void RunCommand(std::string_view command) override;

  // The sysop's DOS shell (the ALT-J hotkey): ShellLeaveText, the command processor run
  // interactively at the sysop's terminal with the local screen saved and cleared, then the
  // screen restored and ShellReturnText. Without a sysop terminal only a notice on the local
  // screen.
  void Shell();

  // The command processor: COMSPEC when set, else SHELL, else /bin/sh.
  std::string CommandProcessor() const;

 private:
  // Runs the program with the node handed to it: a door of its own on this node may run.
  void RunWithTheNode(const ExpandedCommand& expanded);
  // With no sysop terminal a shell would have nothing to talk to: a notice on the local screen
  // instead, and true.
  bool RefuseShellWithoutTerminal();

  Parts parts_;
};

}  // namespace nimb
