#include "platform/posix/terminal_presenter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/headless.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/sysop_terminal.h"

namespace nimb {

namespace {

// Enter or leave the alternate screen (xterm's 1049 also saves and restores the cursor). Leaving
// resets the colours and turns autowrap and the cursor back on for whatever runs next.
constexpr std::string_view kEnterScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// How long a frame may wait for a terminal that takes no output before it is given up.
constexpr int kStallMilliseconds = 1000;

}  // namespace

TerminalPresenter::TerminalPresenter(int fd, Now now) : fd_(fd), now_(std::move(now)) {}

TerminalPresenter::~TerminalPresenter() {
  if (state_ == State::Drawing || state_ == State::Lost) GiveBackTerminal();
  close(fd_);
}

void TerminalPresenter::Present(const VideoBuffer& buffer, bool urgent) {
  if (state_ == State::Suspended || state_ == State::Lost) return;
  if (state_ == State::Waiting) {
    TakeTerminal();
    urgent = true;
  }
  const auto now = now_();
  if (!pacer_.Due(now, urgent)) return;
  FollowTerminalSize();
  const std::string bytes = renderer_.Render(buffer);
  if (bytes.empty()) return;
  WriteAll(bytes);
  pacer_.Drawn(now);
}

void TerminalPresenter::Bell() {
  if (state_ != State::Suspended) WriteAll("\a");
}

void TerminalPresenter::Suspend() {
  if (state_ == State::Drawing) {
    GiveBackTerminal();
    suspendedWhileDrawing_ = true;
    state_ = State::Suspended;
  } else if (state_ == State::Waiting) {
    suspendedWhileDrawing_ = false;
    state_ = State::Suspended;
  }
}

void TerminalPresenter::Resume() {
  if (state_ != State::Suspended) return;
  if (!suspendedWhileDrawing_) {
    state_ = State::Waiting;
    return;
  }
  // The other program may have left anything on the terminal: the last frame again, in full.
  TakeTerminal();
  FollowTerminalSize();
  WriteAll(renderer_.Redraw());
  pacer_.Drawn(now_());
}

void TerminalPresenter::TakeTerminal() {
  // Read again at every take: the program run in between may have changed the mode for good.
  mode_.Take(fd_, FullyRaw, TCSADRAIN);
  state_ = State::Drawing;
  // The first frame is drawn in full on a cleared screen, whatever the terminal showed.
  renderer_.Invalidate();
  WriteAll(kEnterScreen);
  if (drawing_) drawing_(true);
}

void TerminalPresenter::GiveBackTerminal() {
  WriteAll(kLeaveScreen);
  mode_.GiveBack();
  if (drawing_) drawing_(false);
}

void TerminalPresenter::FollowTerminalSize() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    renderer_.SetVisibleSize(size.ws_col, size.ws_row);
  } else {
    renderer_.SetVisibleSize(kScreenColumns, kScreenRows);
  }
}

bool TerminalPresenter::WriteAll(std::string_view bytes) {
  if (state_ == State::Lost) return false;
  posix_io::WritePatience patience;
  patience.stallMs = kStallMilliseconds;
  switch (posix_io::WriteAll(fd_, bytes.data(), bytes.size(), patience)) {
    case posix_io::WriteEnd::kWritten:
      return true;
    case posix_io::WriteEnd::kGaveUp:
    case posix_io::WriteEnd::kInterrupted:
      // Part of a frame is missing on the terminal: the next one is drawn in full.
      renderer_.Invalidate();
      return false;
    case posix_io::WriteEnd::kBroken:
      break;
  }
  // The terminal hung up or broke: the door goes on without it.
  state_ = State::Lost;
  return false;
}

std::unique_ptr<LocalScreen> MakeLocalScreen(std::string_view setting, bool callerOnStdio) {
  const SysopTerminal terminal = SysopTerminal::Choose(setting, callerOnStdio);
  if (!terminal.Present()) return std::make_unique<HeadlessScreen>();
  return std::make_unique<TerminalPresenter>(terminal.OpenAnother());
}

}  // namespace nimb
