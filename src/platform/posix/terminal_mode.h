// A terminal's mode taken and given back, as the lines, the keyboard and the presenter each need
// it: the mode found is remembered, another is set, and the found one is put back at the end.
// Modes are set with SIGTTOU held back, so a door started in the background is not stopped.
#pragma once

#include <termios.h>

#include <functional>
#include <optional>

namespace nimb {

class TerminalMode {
 public:
  using Change = std::function<termios(termios found)>;

  // Sets `fd` to change(the mode found now), applied `when` (TCSANOW, TCSADRAIN); false, with
  // nothing changed, when `fd` is no terminal or refuses the mode. A second Take forgets the
  // first: what is found then is what GiveBack puts back.
  bool Take(int fd, const Change& change, int when = TCSANOW);
  // Puts the found mode back; nothing when the mode was not taken.
  void GiveBack();
  // Puts the found mode back only while the terminal is still in the mode set here, so that a
  // mode another owner set since stays.
  void GiveBackUnlessChanged();
  bool Taken() const { return fd_ >= 0; }
  // Whether the terminal is in exactly the mode set here.
  bool StillSet() const;

 private:
  int fd_ = -1;
  int when_ = TCSANOW;
  termios found_{};
  termios set_{};
};

// The terminal's mode now; nullopt when `fd` is no terminal.
std::optional<termios> CurrentMode(int fd);
bool SameMode(const termios& a, const termios& b);
// Sets a mode with SIGTTOU held back, retrying when a signal interrupts; false when refused.
bool SetMode(int fd, const termios& mode, int when = TCSANOW);

// A caller's line in raw mode: no echo, no canonical input, no signals from keys, no input or
// output translation, 8 data bits without parity; the speeds, the flow control (CRTSCTS, IXON,
// IXOFF, IXANY), CLOCAL and HUPCL stay as found.
termios RawKeepingLineSettings(termios settings);
// The sysop's keys as they come: the input side raw (no line editing, no echo, no signal keys,
// CR and XON/XOFF passed through), the output side as found.
termios RawInputKeepingOutput(termios settings);
// Raw both ways (cfmakeraw), for drawing the local screen.
termios FullyRaw(termios settings);

}  // namespace nimb
