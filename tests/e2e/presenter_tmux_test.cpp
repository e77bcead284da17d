// The terminal presenter on a real tty: on a pty read back byte for byte, chosen by NIMB_CONSOLE
// in a child process with or without a terminal, and the demo program seen in a tmux pane.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/ci.h"
#include "harness/pty.h"
#include "harness/terminal_mode.h"
#include "harness/tmux_session.h"
#include "platform/headless.h"
#include "platform/posix/terminal_presenter.h"
#include "platform/screen_renderer.h"
#include "support/video_buffer.h"

namespace nimb {
namespace {

using namespace std::chrono_literals;

// Private mode 1049 switches the terminal to its alternate screen. The bytes expected for a first
// frame, and for the redraw after Resume, start with this.
constexpr const char* kEnter = "\x1b[?1049h";
// In order: colours reset, automatic line wrap on, cursor visible, back to the normal screen.
constexpr const char* kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

using test::ModeOf;
using test::Pty;
using test::SameMode;

// Three coloured cells and a cursor off the origin, so a frame carries characters, attributes and
// a cursor position. Each call builds an equal picture.
VideoBuffer SampleScreen() {
  VideoBuffer buffer;
  buffer.At(0, 0) = Cell{0xC9, 0x1F};
  buffer.At(1, 0) = Cell{0xCD, 0x1F};
  buffer.At(5, 3) = Cell{'P', 0xCE};
  buffer.SetCursor(2, 2);
  return buffer;
}

// The expected frame bytes come from a second ScreenRenderer given the same pictures as the
// presenter. Rendering keeps state: after the first full picture it returns only what changed, so
// the reference must render exactly the frames the presenter is expected to draw, in the same
// order.
TEST(PresenterPty, TakesTheTerminalAtTheFirstFrameAndGivesItBackAtTheEnd) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const termios before = ModeOf(pty.Slave());
  const VideoBuffer buffer = SampleScreen();
  ScreenRenderer reference;
  {
    // The presenter works on a duplicate descriptor, because the test still reads the mode through
    // pty.Slave() after the presenter is gone.
    TerminalPresenter presenter(dup(pty.Slave()));
    presenter.Bell();
    EXPECT_EQ(pty.ReadAll(), "\a") << "a bell before any frame takes nothing over";
    EXPECT_TRUE(SameMode(before, ModeOf(pty.Slave())));

    presenter.Present(buffer, false);
    presenter.Bell();
    EXPECT_EQ(pty.ReadAll(), kEnter + reference.Render(buffer) + "\a");
    const termios during = ModeOf(pty.Slave());
    // With these flags off, keys arrive singly and unechoed, and Ctrl-C is a byte instead of a
    // signal. Without OPOST a line feed is not expanded to CR LF; without ICRNL Enter stays a CR.
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);

    // Presented as urgent, so the silence comes from the unchanged picture and not from frame
    // pacing.
    presenter.Present(buffer, true);
    EXPECT_EQ(pty.ReadAll(), "") << "an unchanged frame writes nothing";
  }
  // Leaving the scope destroyed the presenter, and that alone must write the leave sequence and
  // put the mode back.
  EXPECT_EQ(pty.ReadAll(), kLeave);
  EXPECT_TRUE(SameMode(before, ModeOf(pty.Slave())));
}

TEST(PresenterPty, SuspendGivesTheTerminalBackAndResumeDrawsItAllAgain) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const termios before = ModeOf(pty.Slave());
  VideoBuffer buffer = SampleScreen();
  TerminalPresenter presenter(dup(pty.Slave()));
  presenter.Present(buffer, true);
  // Drains the first frame, so that the next read holds only what Suspend writes.
  pty.ReadAll();

  presenter.Suspend();
  EXPECT_EQ(pty.ReadAll(), kLeave);
  EXPECT_TRUE(SameMode(before, ModeOf(pty.Slave())));
  // Kept before the edit below: Resume has to redraw the last picture drawn before the suspension,
  // not the one offered during it.
  const VideoBuffer drawn = buffer;
  buffer.At(10, 10) = Cell{'n', 0x0A};
  presenter.Present(buffer, true);
  presenter.Bell();
  EXPECT_EQ(pty.ReadAll(), "") << "nothing while another program has the terminal";

  presenter.Resume();
  // A fresh renderer has no earlier picture and so yields the full screen. Rendering `drawn` first
  // also makes it the base from which the last expectation gets the single changed cell.
  ScreenRenderer reference;
  const std::string full = reference.Render(drawn);
  EXPECT_EQ(pty.ReadAll(), kEnter + full);
  EXPECT_EQ(ModeOf(pty.Slave()).c_lflag & (ECHO | ICANON), 0u);
  presenter.Present(buffer, true);
  EXPECT_EQ(pty.ReadAll(), reference.Render(buffer)) << "then only the change";
}

TEST(PresenterPty, SuspendBeforeAnyFrameLeavesTheTerminalAlone) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const VideoBuffer buffer = SampleScreen();
  TerminalPresenter presenter(dup(pty.Slave()));
  // No frame has taken the terminal, so neither call may write an enter or leave sequence; the
  // first Present still does the whole takeover.
  presenter.Suspend();
  presenter.Resume();
  EXPECT_EQ(pty.ReadAll(), "");
  presenter.Present(buffer, true);
  ScreenRenderer reference;
  EXPECT_EQ(pty.ReadAll(), kEnter + reference.Render(buffer));
}

TEST(PresenterPty, OrdinaryFramesWaitTheirTurnUrgentOnesDoNot) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  // The presenter reads this variable through the lambda's reference, so adding to it moves time
  // without sleeping. Frames are drawn at 10.000 s, 10.010 s (urgent) and 10.050 s, and held back
  // at 10.010 s and 10.030 s.
  FramePacer::TimePoint now{10s};
  TerminalPresenter presenter(dup(pty.Slave()), [&now] { return now; });
  ScreenRenderer reference;
  VideoBuffer buffer;
  presenter.Present(buffer, false);
  EXPECT_EQ(pty.ReadAll(), kEnter + reference.Render(buffer));

  now += 10ms;
  buffer.At(0, 0).character = 'a';
  presenter.Present(buffer, false);
  EXPECT_EQ(pty.ReadAll(), "") << "held back: 10 ms after the last frame";
  presenter.Present(buffer, true);
  EXPECT_EQ(pty.ReadAll(), reference.Render(buffer));

  // Now 30 ms after the first frame but only 20 ms after the urgent one: urgent frames count for
  // the pacing too.
  now += 20ms;
  buffer.At(1, 0).character = 'b';
  presenter.Present(buffer, false);
  EXPECT_EQ(pty.ReadAll(), "") << "held back: 20 ms after the urgent frame";
  now += 20ms;
  presenter.Present(buffer, false);
  EXPECT_EQ(pty.ReadAll(), reference.Render(buffer)) << "a later call draws it";
}

TEST(PresenterPty, FollowsTheTerminalSize) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  pty.Resize(40, 10);
  const VideoBuffer buffer = SampleScreen();
  TerminalPresenter presenter(dup(pty.Slave()));
  ScreenRenderer reference;
  reference.SetVisibleSize(40, 10);
  presenter.Present(buffer, true);
  EXPECT_EQ(pty.ReadAll(), kEnter + reference.Render(buffer));

  // The picture stays the same, so any output here is due to the new size. The reference has to be
  // told the size as well, or it would render nothing.
  pty.Resize(80, 25);
  reference.SetVisibleSize(80, 25);
  presenter.Present(buffer, true);
  EXPECT_EQ(pty.ReadAll(), reference.Render(buffer)) << "drawn in full at the new size";
}

// NIMB_CONSOLE in a child of its own session, so it can have (or lack) a controlling terminal.
TEST(PresenterSelection, DrawsOnlyWhereTheSettingAndTheCallersLineAllow) {
  // TerminalInPipeOut has the terminal on stdin and the pipe on stdout. Pipe puts /dev/null on
  // stdin and the pipe on stdout.
  enum class Io { Terminal, TerminalInPipeOut, Pipe };
  const struct {
    const char* name;
    bool controllingTerminal;
    Io stdio;
    const char* setting;
    bool callerOnStdio;
    bool draws;
  } cases[] = {
      {"auto on a terminal", true, Io::Terminal, "auto", false, true},
      {"unset means auto", true, Io::Terminal, "", false, true},
      {"letter case ignored", true, Io::Terminal, "AUTO", false, true},
      {"auto with the caller on stdio", true, Io::Terminal, "auto", true, false},
      {"auto with the terminal on stdin only", true, Io::TerminalInPipeOut, "auto", false, true},
      {"auto without a terminal on stdio", true, Io::Pipe, "auto", false, false},
      {"none", true, Io::Terminal, "none", false, false},
      {"NONE", true, Io::Terminal, "NONE", false, false},
      {"tty", true, Io::Terminal, "tty", false, true},
      {"tty that is the caller's line", true, Io::Terminal, "tty", true, false},
      {"tty beside a caller on pipes", true, Io::Pipe, "tty", true, true},
      {"tty without a controlling terminal", false, Io::Pipe, "tty", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A new session starts without a controlling terminal. The last case stays that way, and its
      // `terminal` of -1 is never used because its stdio is Pipe.
      setsid();
      int terminal = -1;
      if (c.controllingTerminal) {
        terminal = open(pty.SlaveName().c_str(), O_RDWR);  // the session's first tty: controlling
      }
      const int nothing = open("/dev/null", O_RDWR);
      dup2(c.stdio == Io::Pipe ? nothing : terminal, STDIN_FILENO);
      dup2(c.stdio == Io::Terminal ? terminal : out[1], STDOUT_FILENO);
      auto screen = MakeLocalScreen(c.setting, c.callerOnStdio);
      const bool headless = dynamic_cast<HeadlessScreen*>(screen.get()) != nullptr;
      const bool presenter = dynamic_cast<TerminalPresenter*>(screen.get()) != nullptr;
      VideoBuffer buffer;
      buffer.At(0, 0).character = 'S';
      screen->Present(buffer, true);
      // _exit runs no destructors, so the screen must be destroyed here for the leave sequence to
      // reach the pty.
      screen.reset();
      // The exit code carries the chosen class to the parent: 10 presenter, 11 headless, 12
      // neither, which fails every case. _exit also keeps the child out of the test program's own
      // exit handlers.
      _exit(presenter ? 10 : headless ? 11 : 12);
    }
    // While the parent held a write end open, the read loop below would never see the end of the
    // pipe.
    close(out[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string piped;
    char bytes[4096];
    for (ssize_t n; (n = read(out[0], bytes, sizeof bytes)) > 0;) {
      piped.append(bytes, static_cast<std::size_t>(n));
    }
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.draws ? 10 : 11);
    EXPECT_EQ(piped, "") << "nothing of the local screen on a piped stdout";
    const std::string shown = pty.ReadAll();
    if (c.draws) {
      EXPECT_TRUE(shown.starts_with(kEnter)) << shown;
      EXPECT_NE(shown.find('S'), std::string::npos);
      EXPECT_TRUE(shown.ends_with(kLeave));
    } else {
      EXPECT_EQ(shown, "");
    }
  }
}

// The demo program in a tmux pane of exactly 80 x 25, read back with capture-pane.
TEST(PresenterTmux, DemoDrawsItsBoxInColourAndRestoresTheTerminal) {
  NIMB_REQUIRE_OR_SKIP(test::TmuxSession::Installed(), "tmux is not installed");
  test::TmuxSession tmux;
  tmux.Start({PRESENTER_DEMO_BINARY});

  const test::ScreenRows rows = tmux.RowsOnceShown("\u255D");  // ╝, the box's last cell
  const std::string across = [] {
    std::string line;
    // 38 cells lie between the corners at columns 10 and 49.
    for (int i = 0; i < 38; ++i) line += "\u2550";
    return line;
  }();
  const std::string side = "\u2551";
  const std::string inside = side + std::string(38, ' ') + side;
  const std::string margin(10, ' ');
  // Trailing blanks are left out, so an empty string is a blank row. Inside the box each row fills
  // 38 cells: a blank, ZOMBREL, a blank, the face and 28 blanks make 1 + 7 + 1 + 1 + 28.
  const test::ScreenRows box = {
      "",
      "",
      "",
      "",
      "",
      margin + "\u2554" + across + "\u2557",
      margin + side + " ZOMBREL \u263A" + std::string(28, ' ') + side,
      margin + inside,
      margin + side + " PAGE" + std::string(33, ' ') + side,
      margin + inside,
      margin + inside,
      margin + inside,
      margin + "\u255A" + across + "\u255D",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "bottom right:" + std::string(66, ' ') + "#",
  };
  EXPECT_PRED_FORMAT2(test::SameRows, box, rows) << "nothing scrolled, the last cell drawn";

  // The colours, a letter a cell (the blanks of row 25 between the two texts keep the screen's):
  // grey on blue (.), white on blue (W), yellow on blue (Y), bright green on blue (G), blinking
  // yellow on red (P), black on grey (K).
  const auto letter = [](const test::ScreenCell& cell) {
    // The terminal numbers colours differently from the attribute byte, where blue is 1 and red 4.
    // So 0x1F becomes 15 on 4, and 0xCE becomes blinking 11 on 1, its top bit being the blink.
    const struct {
      int foreground, background;
      bool blink;
      char letter;
    } legend[] = {{7, 4, false, '.'},  {15, 4, false, 'W'}, {11, 4, false, 'Y'},
                  {10, 4, false, 'G'}, {11, 1, true, 'P'},  {0, 7, false, 'K'}};
    for (const auto& l : legend) {
      if (cell.foreground == l.foreground && cell.background == l.background &&
          cell.blink == l.blink) {
        return l.letter;
      }
    }
    // A colour outside the legend shows up as a mismatch in the map.
    return '?';
  };
  test::ScreenRows colours;
  const test::ScreenCells cells = tmux.Cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Cells come row by row; index 0 opens the first row, so back() always has one to extend.
    if (i % test::kTerminalColumns == 0) colours.emplace_back();
    colours.back() += letter(cells[i]);
  }
  const std::string blue(80, '.');
  const std::string border = std::string(10, '.') + std::string(40, 'W') + std::string(30, '.');
  const std::string sides =
      std::string(10, '.') + "W" + std::string(38, '.') + "W" + std::string(30, '.');
  // Each row is 80 letters; the last is 13 for the text, 66 untouched cells and 1 for the final
  // sign.
  const test::ScreenRows colourMap = {
      blue,
      blue,
      blue,
      blue,
      blue,
      border,
      std::string(10, '.') + "W.YYYYYYY.G" + std::string(28, '.') + "W" + std::string(30, '.'),
      sides,
      std::string(10, '.') + "W.PPPP" + std::string(33, '.') + "W" + std::string(30, '.'),
      sides,
      sides,
      sides,
      border,
      blue,
      blue,
      blue,
      blue,
      blue,
      blue,
      blue,
      blue,
      blue,
      blue,
      blue,
      "KKKKKKKKKKKKK" + std::string(66, '.') + "K",
  };
  EXPECT_PRED_FORMAT2(test::SameRows, colourMap, colours);
  // Asked while the demo still waits for its key, since it leaves the alternate screen before it
  // ends.
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.Cursor(), std::make_pair(12, 10));

  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << "the demo ends after a key with the terminal restored";
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "0") << "the alternate screen was left";
  // The whole history: the demo's line from before, then its verdict on the terminal's mode;
  // the box stays off the screen.
  EXPECT_EQ(tmux.Lines(), (std::vector<std::string>{"presenter demo: normal screen",
                                                    "presenter demo: terminal restored"}));
}

}  // namespace
}  // namespace nimb
