// A terminal's mode as tests compare it: what a program took must come back as it was found.
#pragma once

#include <termios.h>

#include <cstring>

namespace nimb::test {

inline termios ModeOf(int fd) {
  termios mode{};
  tcgetattr(fd, &mode);
  return mode;
}

inline void SetModeOf(int fd, const termios& mode) {
  tcsetattr(fd, TCSANOW, &mode);
}

// The flags and control characters; the speeds are the terminal's own.
inline bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The mode a full-screen program sets.
inline termios RawMode(termios mode) {
  cfmakeraw(&mode);
  return mode;
}

}  // namespace nimb::test
