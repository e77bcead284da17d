// The door's outside world on this machine, built from the environment: the operating system,
// the clock, the sysop's terminal (NIMB_CONSOLE) with the local screen and keyboard on it, the
// attachable console beside them (NIMB_CONSOLE_SOCKET), the speaker (NIMB_SPEAKER, Scroll Lock
// from NIMB_SCROLLLOCK) and the caller's line (NIMB_COM<n>).
// What it has to say about the settings goes to stderr before the local screen takes the
// terminal; from then on the screen shows the sysop everything, and lines for stderr wait until
// the terminal is given back when stderr is that same terminal.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/posix/console_server.h"
#include "platform/posix/line_selection.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_os.h"
#include "platform/posix/sysop_terminal.h"

namespace nimb {

class PosixPlatform {
 public:
  // Notes the termination signals from here on and assembles the platform.
  PosixPlatform();
  ~PosixPlatform();
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Platform& platform() { return platform_; }

 private:
  std::unique_ptr<ConsoleServer> MakeConsole();
  std::unique_ptr<LocalScreen> MakeScreen();
  std::unique_ptr<Keyboard> MakeKeyboard();
  std::unique_ptr<LocalScreen> MakeTerminalScreen();
  std::unique_ptr<Keyboard> MakeTerminalKeyboard();

  PosixOs os_;
  PosixClock clock_;
  SysopTerminal terminal_;
  std::unique_ptr<Speaker> speaker_;
  // Before the screen and the keyboard, which show and read through it; null without the
  // setting.
  std::unique_ptr<ConsoleServer> console_;
  // Declared before the keyboard, so that it gives the terminal back after the keyboard has:
  // the presenter takes the terminal first and puts back the mode it found.
  std::unique_ptr<LocalScreen> screen_;
  std::unique_ptr<Keyboard> keyboard_;
  PosixSerialDriver line_;
  Platform platform_;
};

// True when a COM port's line is the door's own stdin/stdout (NIMB_COM<n>=stdio for any n,
// in any letter case).
bool CallerOnStdio(Os& os);

}  // namespace nimb
