// The attached console at work: the door's screen drawn in this terminal as it changes, the keys
// typed here sent to the door, until the sysop detaches, the door ends or a signal comes. The
// terminal is taken as the door's own console takes it and given back as it was found.
#pragma once

#include <signal.h>

#include <optional>

#include "console_client.h"
#include "platform/posix/sysop_terminal.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_presenter.h"
#include "support/video_buffer.h"

namespace nimbtool {

class AttachSession {
 public:
  enum class End {
    Detached,   // the detach key
    DoorEnded,  // the door closed the connection
    Damaged,    // the door sent a frame that does not fit its screen
    Signal,     // SIGTERM, SIGHUP or SIGINT came
  };

  AttachSession(ConsoleClient& door, const nimb::SysopTerminal& terminal);
  ~AttachSession();
  AttachSession(const AttachSession&) = delete;
  AttachSession& operator=(const AttachSession&) = delete;

  End Run();

 private:
  // What the door sent, laid on the screen and drawn; an end when the door is done.
  std::optional<End> TakeFromDoor();
  // The keys typed, sent to the door; false at the detach key.
  bool ForwardKeys();
  // An end for SIGTERM, SIGHUP and SIGINT; SIGWINCH draws the screen for the new size.
  std::optional<End> TakeSignals();

  ConsoleClient& door_;
  nimb::VideoBuffer screen_;
  // Before the keyboard: it takes the terminal first and gives it back last.
  nimb::TerminalPresenter presenter_;
  nimb::TerminalKeyboard keyboard_;
  sigset_t savedMask_{};
  int signals_ = -1;
};

}  // namespace nimbtool
