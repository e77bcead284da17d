// The caller's screen repainted from local rows 1 to 23, as backtick codes that go through the
// normal output path (so both sides carry them out): after a chat, say, whose screen the caller
// did not see.
#pragma once

namespace nimb {

class ConsoleEmulator;
class ScreenControl;
class TextOutput;
struct DoorOptions;
struct TerminalState;

class ScreenReplay {
 public:
  // The local screen it reads, the caller's attribute it ends in, and the output and screen
  // control it repaints through; the option that switches backtick codes is set meanwhile.
  struct Parts {
    DoorOptions& options;
    ConsoleEmulator& console;
    TerminalState& terminal;
    ScreenControl& screen;
    TextOutput& out;
  };
  explicit ScreenReplay(const Parts& parts) : parts_(parts) {}

  void ReplayScreen();

 private:
  Parts parts_;
};

}  // namespace nimb
