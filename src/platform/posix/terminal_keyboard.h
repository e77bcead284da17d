// The sysop's keyboard on a terminal: bytes read without waiting and decoded into PC keys, Scroll
// Lock from the setting given at the start. While the keys decoded and not yet read fill the
// decoder, the terminal is neither read nor waited on: a burst waits there, none of it is lost.
//
// The terminal must send each key at once, without echo: the keyboard switches the input side of
// the terminal (no line editing, no echo, no signal keys, CR and XON/XOFF passed through; output
// settings untouched) when it first finds it in line mode, unless another owner (the terminal
// presenter) has had the terminal in a mode of its own first. Once another owner has been seen,
// a terminal back in line mode is lent to another program: the keyboard reads nothing from it and
// does not take it again. At the end the mode found is put back, unless someone has changed the
// mode since the keyboard set it.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/posix/terminal_mode.h"

namespace nimb {

class TerminalKeyboard final : public Keyboard {
 public:
  // How long the terminal may pause inside a sequence before what came counts on its own (a
  // lone ESC as the Esc key).
  static constexpr std::chrono::milliseconds kPause{80};

  // Reads the terminal open on `fd`, which it owns and closes. `fd` should be a descriptor of
  // its own (a fresh open of the terminal's device): it is made non-blocking while the keyboard
  // has it. A descriptor that is no terminal gives no keys. `scrollLock`: Scroll Lock counts as
  // on (NIMB_SCROLLLOCK=1), as a terminal cannot tell. `pause` is the pause that settles an open
  // sequence.
  TerminalKeyboard(int fd, bool scrollLock, std::chrono::milliseconds pause = kPause);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  bool KeyWaiting() override;
  // The next byte of the key stream; 0 when nothing is waiting (ask KeyWaiting first).
  std::uint8_t ReadKey() override;
  // Scroll Lock as set at the start; a Shift bit while the key read last came with Shift held.
  std::uint8_t ShiftFlags() override;
  // Readable when bytes came from the terminal or a pause ended an open sequence.
  int WaitDescriptor() const override { return wait_; }

 private:
  // Reads what the terminal has and settles a sequence left open over a pause; reads nothing
  // while the decoder is full.
  void Pump();
  // Stops reading the terminal (true) or reads on (false); true when it reads on again.
  bool Hold(bool hold);
  // Takes the terminal when it is in line mode and no one else owns it; false when it is lent
  // to another program.
  bool FollowMode();
  void ArmPause(bool open);
  bool PauseEnded();
  bool HungUp() const;
  void LoseTerminal();

  int fd_;
  std::chrono::milliseconds pause_;
  int wait_ = -1;   // epoll set of the terminal and the pause timer
  int timer_ = -1;  // timerfd of the pause after the last byte
  bool pauseArmed_ = false;
  bool held_ = false;  // the decoder is full: the terminal is not read nor waited on
  int savedFlags_ = -1;
  bool scrollLock_;
  bool lost_ = false;
  bool othersOwn_ = false;  // another owner has had the terminal in its own mode
  TerminalMode mode_;
  KeyDecoder decoder_;
  bool secondPending_ = false;  // the scan code of an extended key is next
  std::uint8_t second_ = 0;
  bool shifted_ = false;  // the key read last came with Shift held
};

}  // namespace nimb
