// The door's outside world on this machine, built from the environment: the operating system,
// the clock, the sysop's terminal (NIMB_CONSOLE) with the local screen and keyboard on it, the
// attachable console beside them (NIMB_CONSOLE_SOCKET), the speaker (NIMB_SPEAKER, Scroll Lock
// from NIMB_SCROLLLOCK) and the caller's line (NIMB_COM<n>, or the line the program names, in
// the caller's character set, NIMB_CHARSET). The caller's line is decided first: the sysop's
// terminal is never on it, and when stderr is on it no diagnostic goes there. What the platform
// has to say about the settings goes to stderr before the local screen takes the terminal; from
// then on the screen shows the sysop everything, and lines for stderr wait until the terminal
// is given back when stderr is that same terminal.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/caller_charset.h"
#include "platform/platform.h"
#include "platform/posix/console_server.h"
#include "platform/posix/line_place.h"
#include "platform/posix/line_selection.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_os.h"
#include "platform/posix/sysop_terminal.h"

namespace nimb {

class PosixPlatform {
 public:
  // What the program settles before the platform is assembled.
  struct Setup {
    // The caller's line in place of NIMB_COM<n> (the command line's, the drop file's), asked
    // once the operating system is there and before the sysop's terminal is chosen; nullopt,
    // or no function, keeps NIMB_COM<n>.
    std::function<std::optional<PortLine>(Os&)> nameLine;
    // The caller's character set as the command line gives it; nullopt reads NIMB_CHARSET.
    std::optional<CallerCharset> charset;
  };

  // Notes the termination signals from here on and assembles the platform.
  explicit PosixPlatform(const Setup& setup = {});
  ~PosixPlatform();
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Platform& platform() { return platform_; }
  // The caller's line, when it is the default serial port of an unset NIMB_COM<n>, is named on
  // stderr as it opens (a board that gives only a drop file).
  void SayWhenLineDefaults();
  // The caller's character set, as the command line or NIMB_CHARSET gave it.
  CallerCharset Charset() const { return charset_; }

 private:
  std::unique_ptr<ConsoleServer> MakeConsole();
  // The caller's line as named, and where it is.
  struct CallerLineChoice {
    std::optional<PortLine> named;
    CallerLinePlace place;
  };
  CallerLineChoice ChooseCallerLine(const Setup& setup);
  CallerCharset ReadCharset(const Setup& setup);
  SysopTerminal ChooseTerminal();
  std::unique_ptr<LocalScreen> MakeScreen();
  std::unique_ptr<Keyboard> MakeKeyboard();
  std::unique_ptr<LocalScreen> MakeTerminalScreen();
  std::unique_ptr<Keyboard> MakeTerminalKeyboard();

  PosixOs os_;
  PosixClock clock_;
  CallerLineChoice callerLine_;
  CallerCharset charset_;
  SysopTerminal terminal_;
  std::unique_ptr<Speaker> speaker_;
  // Before the screen and the keyboard, which show and read through it; null without the
  // setting.
  std::unique_ptr<ConsoleServer> console_;
  // The speaker the door switches: the one above, and the console's clients told of it.
  std::unique_ptr<Speaker> toldSpeaker_;
  // Declared before the keyboard, so that it gives the terminal back after the keyboard has:
  // the presenter takes the terminal first and puts back the mode it found.
  std::unique_ptr<LocalScreen> screen_;
  std::unique_ptr<Keyboard> keyboard_;
  PosixSerialDriver line_;
  Platform platform_;
};

}  // namespace nimb
