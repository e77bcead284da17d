// What the board's control codes do on their own: Ctrl-A waits for Enter, Ctrl-G rings the
// caller's bell, Ctrl-L clears the screen, Ctrl-W pauses a second; and the Ctrl-K codes that act
// rather than stand for data (a colour, a hang-up, clearing to the end of the line).
#pragma once

#include <string_view>

namespace nimb {

class CommPort;
class ConsoleEmulator;
class KeyInput;
class ScreenControl;

class ControlCodes {
 public:
  // The keys of both sides (the waits poll the heartbeat), the caller's line (the bell, the
  // hang-up) and both screens.
  struct Parts {
    KeyInput& keys;
    CommPort& port;
    ScreenControl& screen;
    ConsoleEmulator& console;
  };
  explicit ControlCodes(const Parts& parts) : parts_(parts) {}

  // Ctrl-A: Enter on either side.
  void WaitForEnter();
  // Ctrl-G: the caller's terminal rings, the local console stays silent.
  void Bell();
  // Ctrl-L.
  void ClearScreen();
  // Ctrl-W: one second, polling all the while.
  void Pause();
  // Ctrl-K [ and two hex digits: the text colour on both sides.
  void Colour(std::string_view hexDigits);
  // Ctrl-K X: the line is lowered, and the carrier watch then ends the door.
  void HangUp();
  // Ctrl-K \.
  void ClearToEndOfLine();

 private:
  Parts parts_;
};

}  // namespace nimb
