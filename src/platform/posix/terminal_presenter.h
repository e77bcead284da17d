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

  // `drawing` is called with true when the presenter has taken the terminal and with false once
  // it has given it back (to a program, or at the end): what else reaches the terminal must
  // wait for the false, or it would garble the picture.
  void TellWhenDrawing(std::function<void(bool drawing)> drawing) { drawing_ = std::move(drawing); }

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
  std::function<void(bool)> drawing_;
};

// The local screen on the sysop's terminal that NIMB_CONSOLE chooses (see SysopTerminal);
// without one, a screen that draws nothing. `callerOnStdio` says the caller's line is
// stdin/stdout: then nothing is ever written there.
std::unique_ptr<LocalScreen> MakeLocalScreen(std::string_view setting, bool callerOnStdio);

}  // namespace nimb
