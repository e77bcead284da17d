// What the markup's codes run: Ctrl-K ! shows a screen file named up to "|", Ctrl-X runs the
// board's text command up to "|" where the board allows them.
#pragma once

#include <string_view>

namespace nimb {

class BoardConfig;
class CommandRunner;
class ConsoleEmulator;
class ScreenControl;
class ScreenDisplay;
struct DoorOptions;

class MarkupCommands {
 public:
  // The display of a named file (with the door's stop keys and pausing where no display runs),
  // the board's permission and the runner of a text command, and the local screen saved and
  // cleared around it.
  struct Parts {
    ScreenDisplay& display;
    const DoorOptions& options;
    const BoardConfig& board;
    CommandRunner& commands;
    ScreenControl& screen;
    ConsoleEmulator& console;
  };
  explicit MarkupCommands(const Parts& parts) : parts_(parts) {}

  void ShowNamedFile(std::string_view name);
  // The board lets the text command code run commands (else the code is only swallowed).
  bool TextCommandsAllowed() const;
  void RunTextCommand(std::string_view command);

 private:
  Parts parts_;
};

}  // namespace nimb
