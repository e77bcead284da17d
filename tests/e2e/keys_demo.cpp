// Reads the sysop's keys on the controlling terminal through TerminalKeyboard and prints each on
// a line of its own: a character as its code ("13"), an extended key as 0 and its scan code
// ("0:59"), followed by " shift" when a Shift key counts as held. Ends at the key q or after ten
// seconds and says whether the terminal mode came back. The tmux test runs it in a pane. Exit 0
// after q, 2 when the time ran out, 1 on a fault.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness/terminal_mode.h"
#include "platform/posix/terminal_keyboard.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  termios before{};
  if (tcgetattr(STDIN_FILENO, &before) != 0) {
    Say("keys demo: stdin is no terminal");
    return 1;
  }
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Say("keys demo: no controlling terminal");
    return 1;
  }
  const char* scrollLock = std::getenv("NIMB_SCROLLLOCK");
  bool quit = false;
  {
    nimb::TerminalKeyboard keyboard(fd, scrollLock != nullptr && std::strcmp(scrollLock, "1") == 0);
    // The first look takes the terminal: keys typed from now on arrive whole and unechoed.
    keyboard.KeyWaiting();
    Say("keys demo: ready, shift flags " + std::to_string(keyboard.ShiftFlags()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!quit) {
      while (!quit && keyboard.KeyWaiting()) {
        const std::uint8_t first = keyboard.ReadKey();
        std::string line =
            first == 0 ? "0:" + std::to_string(keyboard.ReadKey()) : std::to_string(first);
        if ((keyboard.ShiftFlags() & (nimb::kShiftLeft | nimb::kShiftRight)) != 0) {
          line += " shift";
        }
        Say(line);
        quit = first == 'q';
      }
      if (quit) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd ready{keyboard.WaitDescriptor(), POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left));
    }
  }
  termios after{};
  const bool restored = tcgetattr(STDIN_FILENO, &after) == 0 && nimb::test::SameMode(before, after);
  Say(std::string("keys demo: terminal ") + (restored ? "restored" : "NOT restored"));
  if (!restored) return 1;
  return quit ? 0 : 2;
}
