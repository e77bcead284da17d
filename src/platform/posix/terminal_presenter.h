// The sysop's terminal as the local screen: the video buffer drawn on a tty in the alternate
// screen, the tty without echo or line editing while the door has it, all restored at the end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/local_screen.h"
#include "platform/posix/terminal_mode.h"
#include "platform/screen_renderer.h"

namespace nimb {

class TerminalPresenter final : public LocalScreen {
 public:
  using Now = std::function<FramePacer::TimePoint()>;

  // Draws on the terminal open on `fd`, which it owns and closes. The terminal is taken at the
  // first Present; `now` paces the frames.
  explicit TerminalPresenter(int fd, Now now = &std::chrono::steady_clock::now);
  ~TerminalPresenter() override;
  TerminalPresenter(const TerminalPresenter&) = delete;
  TerminalPresenter& operator=(const TerminalPresenter&) = delete;

  void Present(const VideoBuffer& buffer, bool urgent) override;
  void Bell() override;
  void Suspend() override;
  void Resume() override;

 private:
  enum class State {
    Waiting,    // not taken yet
    Drawing,    // the alternate screen and our tty mode are on
    Suspended,  // given to another program
    Lost,       // the terminal went away; nothing more is written
  };

  void TakeTerminal();
  void GiveBackTerminal();
  void FollowTerminalSize();
  // Writes everything, waiting while the terminal cannot take more; false when it is gone.
  bool WriteAll(std::string_view bytes);

  int fd_;
  Now now_;
  ScreenRenderer renderer_;
  FramePacer pacer_;
  State state_ = State::Waiting;
  bool suspendedWhileDrawing_ = false;
  TerminalMode mode_;
};

// The local screen chosen by NIMB_CONSOLE (letter case ignored; empty means `auto`, and so does
// a value it does not know):
//   `tty`  the controlling terminal (/dev/tty);
//   `none` nothing is drawn;
//   `auto` the terminal on stdout (or stdin) when there is one and the caller is not on stdio.
// `callerOnStdio` says the caller's line is stdin/stdout: then nothing is ever written there,
// so `auto` draws nothing, and `tty` draws nothing when /dev/tty is that same terminal.
// Without a terminal to draw on, the screen draws nothing.
std::unique_ptr<LocalScreen> MakeLocalScreen(std::string_view setting, bool callerOnStdio);

}  // namespace nimb
