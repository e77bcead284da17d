/*
 * Finds the sysop's terminal and keeps it as an owned descriptor, with the device path it was
 * opened by when there is one. Choose turns the setting into a call of Controlling or
 * OnStandardStreams, or into an empty object whose descriptor is -1. Controlling falls back on
 * OnStandardStreams when /dev/tty cannot be opened and the caller is not on stdio.
 */
#include "platform/posix/sysop_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

#include "support/text.h"

namespace nimb {

namespace {

constexpr const char* kControllingTerminal = "/dev/tty";

// Whether `fd` is this process's controlling terminal, the one /dev/tty opens.
bool IsControllingTerminal(int fd) {
  // tcgetsid fails on a terminal that does not control this process, so its success is the answer;
  // the session id is not used.
  return isatty(fd) && tcgetsid(fd) != -1;
}

// The device behind a terminal descriptor: TIOCGDEV sees through /dev/tty to the real terminal.
bool DeviceOf(int fd, dev_t& device) {
  if (!isatty(fd)) return false;
  unsigned int encoded = 0;
  if (ioctl(fd, TIOCGDEV, &encoded) == 0) {
    // The minor number is split around the major: 0x108803 gives major 0x88 (136) and minor 0x100
    // | 0x03 = 259.
    device = makedev((encoded >> 8) & 0xfff, (encoded & 0xff) | ((encoded >> 12) & 0xfff00));
    return true;
  }
  // Without the ioctl the device node's own number has to do; for a descriptor opened through
  // /dev/tty that is the number of /dev/tty itself.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  device = info.st_rdev;
  return true;
}

void Say(const SysopTerminal::Note& note, std::string_view line) {
  if (note) note(line);
}

}  // namespace

SysopTerminal SysopTerminal::Choose(std::string_view setting, bool callerOnStdio,
                                    const Note& note) {
  const std::string choice(UpperCase(setting).view());
  if (choice == "NONE") return {};
  if (choice == "TTY") return Controlling(callerOnStdio, note);
  if (!choice.empty() && choice != "AUTO") {
    Say(note, "NIMB_CONSOLE=" + VisibleControls(setting) +
                  ": unknown value (known: tty, none, auto); the door goes on as with auto (the "
                  "terminal on standard input and output, unless the caller's line is there).");
  }
  if (callerOnStdio) return {};
  return OnStandardStreams();
}

SysopTerminal SysopTerminal::Controlling(bool callerOnStdio, const Note& note) {
  // One stream on the controlling terminal is enough to refuse, since /dev/tty would then open the
  // caller's own screen.
  if (callerOnStdio &&
      (IsControllingTerminal(STDIN_FILENO) || IsControllingTerminal(STDOUT_FILENO))) {
    Say(note,
        "NIMB_CONSOLE=tty: the controlling terminal is the caller's line; nothing is drawn and "
        "no keys are read.");
    return {};
  }
  const int fd = open(kControllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return SysopTerminal(fd, kControllingTerminal);
  SysopTerminal standard = callerOnStdio ? SysopTerminal() : OnStandardStreams();
  Say(note, standard.Present() ? "NIMB_CONSOLE=tty: no controlling terminal; the terminal on "
                                 "standard input and output is used."
                               : "NIMB_CONSOLE=tty: no controlling terminal; nothing is drawn "
                                 "and no keys are read.");
  return standard;
}

SysopTerminal SysopTerminal::OnStandardStreams() {
  for (const int fd : {STDOUT_FILENO, STDIN_FILENO}) {
    if (!isatty(fd)) continue;
    // A fresh open, so that a flag another part of the door sets on the standard streams does
    // not reach this descriptor.
    if (const char* name = ttyname(fd)) {
      const int opened = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (opened >= 0) return SysopTerminal(opened, name);
    }
    const int flags = fcntl(fd, F_GETFL);
    // A duplicate keeps the access mode, so a read-only descriptor could not be drawn on; the next
    // stream is tried.
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) continue;
    // Numbers from 3 up keep the copy out of the standard streams' places, even when one of those
    // is closed.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy >= 0) return SysopTerminal(copy, {});
  }
  return {};
}

SysopTerminal::~SysopTerminal() {
  if (fd_ >= 0) close(fd_);
}

SysopTerminal::SysopTerminal(SysopTerminal&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

SysopTerminal& SysopTerminal::operator=(SysopTerminal&& other) noexcept {
  // Moving onto itself would otherwise close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

int SysopTerminal::OpenAnother() const {
  if (fd_ < 0) return -1;
  if (!path_.empty()) {
    const int opened = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (opened >= 0) return opened;
  }
  // This duplicate shares its status flags with fd_, so O_NONBLOCK set on one shows on both.
  return fcntl(fd_, F_DUPFD_CLOEXEC, 3);
}

bool SysopTerminal::Is(int fd) const {
  dev_t mine = 0;
  dev_t theirs = 0;
  return fd_ >= 0 && DeviceOf(fd_, mine) && DeviceOf(fd, theirs) && mine == theirs;
}

}  // namespace nimb
