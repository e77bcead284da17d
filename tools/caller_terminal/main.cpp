// caller_terminal: a remote caller's terminal for trying the door. It opens a pty whose other
// side is the caller's line (give its name to the door as NIMB_COM1), and joins that line to
// the terminal it runs in: what the door sends shows here with its CP437 characters in UTF-8,
// and what is typed here reaches the door in CP437. Ctrl-] hangs up.
//
//   caller_terminal [FILE]    (FILE receives the line's name, for a script to pass on)
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "support/cp437.h"

namespace {

constexpr char kHangUpKey = 0x1D;  // Ctrl-]

// The terminal this runs in, raw while the caller types, restored at every end.
class RawTerminal {
 public:
  RawTerminal() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    cfmakeraw(&raw);
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Typed UTF-8 to CP437, one whole character at a time; a character split across reads waits
// for its rest, and one without a CP437 form is dropped.
class KeyTranslator {
 public:
  std::string Translate(std::string_view typed) {
    pending_.append(typed);
    std::string out;
    std::size_t at = 0;
    while (at < pending_.size()) {
      const std::size_t length = SequenceLength(static_cast<unsigned char>(pending_[at]));
      if (at + length > pending_.size()) break;
      if (auto cp437 = nimb::Utf8ToCp437(std::string_view(pending_).substr(at, length))) {
        out += *cp437;
      }
      at += length;
    }
    pending_.erase(0, at);
    return out;
  }

 private:
  static std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
  }
  std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
  const int line = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line < 0 || grantpt(line) != 0 || unlockpt(line) != 0) {
    std::perror("caller_terminal: pty");
    return 1;
  }
  const std::string name = ptsname(line);
  if (argc > 1) std::ofstream(argv[1]) << name << "\n";
  std::printf("The caller's line is %s (NIMB_COM1=%s). Waiting for the door; Ctrl-] hangs up.\n",
              name.c_str(), name.c_str());
  std::fflush(stdout);

  RawTerminal raw;
  KeyTranslator keys;
  bool connected = false;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{line, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, 2, 100) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(line, buffer, sizeof buffer);
      if (n > 0) {
        connected = true;
        WriteAll(STDOUT_FILENO,
                 nimb::Cp437ToUtf8(std::string_view(buffer, static_cast<std::size_t>(n))));
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Nobody has the line open: the door has not come yet, or it has ended.
      if (connected) break;
      usleep(50000);
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) break;
      const std::string_view typed(buffer, static_cast<std::size_t>(n));
      if (typed.find(kHangUpKey) != std::string_view::npos) break;
      WriteAll(line, keys.Translate(typed));
    }
  }
  close(line);
  std::printf("\r\n[the line is closed]\r\n");
  return 0;
}
