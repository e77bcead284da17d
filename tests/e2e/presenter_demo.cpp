// Draws a boxed, coloured screen on the controlling terminal through the local screen, waits up
// to ten seconds for a key, gives the terminal back and says whether its mode came back as it
// was. The tmux test runs it in a pane. Exit 0 after a key, 2 when none came, 1 on a fault.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "harness/terminal_mode.h"
#include "platform/posix/terminal_presenter.h"
#include "support/video_buffer.h"

namespace {

using nimb::Cell;
using nimb::VideoBuffer;

void Text(VideoBuffer& buffer, int column, int row, std::string_view text, std::uint8_t attribute) {
  for (unsigned char c : text) buffer.At(column++, row) = Cell{c, attribute};
}

// The box spans columns 10-49 and rows 5-12, bright white on blue (0x1F), on a blue screen.
void DrawScreen(VideoBuffer& buffer) {
  buffer.Fill(0, 0, nimb::kScreenColumns - 1, nimb::kScreenRows - 1, Cell{' ', 0x17});
  constexpr int kLeft = 10, kTop = 5, kRight = 49, kBottom = 12;
  for (int column = kLeft + 1; column < kRight; ++column) {
    buffer.At(column, kTop) = Cell{0xCD, 0x1F};     // ═
    buffer.At(column, kBottom) = Cell{0xCD, 0x1F};  // ═
  }
  for (int row = kTop + 1; row < kBottom; ++row) {
    buffer.At(kLeft, row) = Cell{0xBA, 0x1F};   // ║
    buffer.At(kRight, row) = Cell{0xBA, 0x1F};  // ║
  }
  buffer.At(kLeft, kTop) = Cell{0xC9, 0x1F};      // ╔
  buffer.At(kRight, kTop) = Cell{0xBB, 0x1F};     // ╗
  buffer.At(kLeft, kBottom) = Cell{0xC8, 0x1F};   // ╚
  buffer.At(kRight, kBottom) = Cell{0xBC, 0x1F};  // ╝
  Text(buffer, 12, 6, "ZOMBREL", 0x1E);           // yellow on blue
  buffer.At(20, 6) = Cell{0x01, 0x1A};            // ☺, bright green on blue
  Text(buffer, 12, 8, "PAGE", 0xCE);              // blinking yellow on red
  Text(buffer, 0, 24, "bottom right:", 0x70);     // black on grey
  buffer.At(79, 24) = Cell{'#', 0x70};
  buffer.SetCursor(12, 10);
}

}  // namespace

int main() {
  termios before{};
  if (tcgetattr(STDIN_FILENO, &before) != 0) {
    std::printf("presenter demo: stdin is no terminal\n");
    return 1;
  }
  std::printf("presenter demo: normal screen\n");
  std::fflush(stdout);

  bool gotKey = false;
  {
    auto screen = nimb::MakeLocalScreen("tty", false);
    VideoBuffer buffer;
    DrawScreen(buffer);
    screen->Present(buffer, true);
    pollfd key{STDIN_FILENO, POLLIN, 0};
    if (poll(&key, 1, 10000) == 1) {
      char c = 0;
      gotKey = read(STDIN_FILENO, &c, 1) == 1;
    }
  }

  termios after{};
  const bool restored = tcgetattr(STDIN_FILENO, &after) == 0 && nimb::test::SameMode(before, after);
  std::printf("presenter demo: terminal %s\n", restored ? "restored" : "NOT restored");
  if (!restored) return 1;
  return gotKey ? 0 : 2;
}
