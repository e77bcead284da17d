/*
 * Reads, compares and sets terminal modes, and remembers one found mode so that it can be put
 * back. Take records the descriptor, the mode found and the mode the terminal then reports; a
 * non-negative fd_ marks the mode as taken, and both ways of giving back clear it. The last three
 * functions only turn one settings value into another, so they can serve as the change passed to
 * Take.
 */
#include "platform/posix/terminal_mode.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nimb {

bool TerminalMode::Take(int fd, const Change& change, int when) {
  const auto found = CurrentMode(fd);
  if (!found || !SetMode(fd, change(*found), when)) return false;
  fd_ = fd;
  when_ = when;
  found_ = *found;
  // The mode as the terminal reports it, which may differ from the one asked for in bits the
  // driver does not keep.
  set_ = CurrentMode(fd).value_or(change(*found));
  return true;
}

void TerminalMode::GiveBack() {
  if (fd_ < 0) return;
  SetMode(fd_, found_, when_);
  // Cleared even when SetMode failed, so a second call does nothing.
  fd_ = -1;
}

void TerminalMode::GiveBackUnlessChanged() {
  if (StillSet()) {
    GiveBack();
  } else {
    fd_ = -1;
  }
}

bool TerminalMode::StillSet() const {
  if (fd_ < 0) return false;
  const auto now = CurrentMode(fd_);
  return now && SameMode(*now, set_);
}

std::optional<termios> CurrentMode(int fd) {
  termios mode{};
  if (fd < 0 || tcgetattr(fd, &mode) != 0) return std::nullopt;
  return mode;
}

// Compared field by field, because a memcmp of the whole struct would also compare any padding.
bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool SetMode(int fd, const termios& mode, int when) {
  sigset_t block;
  sigset_t old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  // With SIGTTOU blocked in this thread, tcsetattr from a background process group goes through
  // instead of stopping the process.
  pthread_sigmask(SIG_BLOCK, &block, &old);
  int result = 0;
  while ((result = tcsetattr(fd, when, &mode)) != 0 && errno == EINTR) {
  }
  // The old mask is restored rather than SIGTTOU unblocked, since the caller may have had it
  // blocked already.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return result == 0;
}

termios RawKeepingLineSettings(termios settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IUCLC | INPCK | IMAXBEL);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &=
      ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | TOSTOP);
  // CSIZE is the mask over all the size bits; it is cleared before CS8 is put in, or bits of the
  // old size could remain.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= static_cast<tcflag_t>(CS8 | CREAD);
  // A blocking read returns as soon as one byte is there, with no timer.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

termios RawInputKeepingOutput(termios settings) {
  settings.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

termios FullyRaw(termios settings) {
  cfmakeraw(&settings);
  return settings;
}

}  // namespace nimb
