// Which terminal is the sysop's, as NIMB_CONSOLE says (letter case ignored; empty means `auto`,
// and so does an unknown value, after a note that names it):
//   `tty`  the controlling terminal (/dev/tty), unless it is the caller's line; without one, the
//          terminal on standard output (or input) when that is not the caller's line;
//   `none` no terminal;
//   `auto` the terminal on standard output (or input) unless the caller is on stdio.
// The local screen is drawn there, the sysop's keys are read there, the bell rings there, and
// programs the door starts without the line get it as their standard streams.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nimb {

class SysopTerminal {
 public:
  using Note = std::function<void(std::string_view line)>;

  // The terminal for a NIMB_CONSOLE setting. `callerOnStdio`: the caller's line is the door's
  // standard input and output, which are then never the sysop's. `note` hears (a line for the
  // sysop's log reader) of an unknown value, and when `tty` cannot be had as asked.
  static SysopTerminal Choose(std::string_view setting, bool callerOnStdio, const Note& note = {});

  SysopTerminal() = default;
  ~SysopTerminal();
  SysopTerminal(SysopTerminal&& other) noexcept;
  SysopTerminal& operator=(SysopTerminal&& other) noexcept;
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  bool Present() const { return fd_ >= 0; }
  // The door's own descriptor of the terminal (blocking, close-on-exec), kept until the end: for
  // the bell, the console tone and the standard streams of programs; -1 when there is none.
  int Descriptor() const { return fd_; }
  // A new descriptor of the terminal for an owner that changes its flags (O_NONBLOCK): an open
  // file description of its own where the terminal can be opened by name, else a duplicate;
  // close-on-exec; -1 when there is none. The caller closes it.
  int OpenAnother() const;
  // Whether `fd` is a descriptor of this same terminal (stderr, say).
  bool Is(int fd) const;

 private:
  SysopTerminal(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  static SysopTerminal OnStandardStreams();
  static SysopTerminal Controlling(bool callerOnStdio, const Note& note);

  int fd_ = -1;
  std::string path_;  // the terminal's device, for a fresh open; empty: duplicates only
};

}  // namespace nimb
