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
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.h"
#include "harness/tmux_session.h"
#include "platform/headless.h"
#include "platform/posix/terminal_presenter.h"
#include "platform/screen_renderer.h"
#include "support/video_buffer.h"

namespace nimb {
namespace {

using namespace std::chrono_literals;

constexpr const char* kEnter = "\x1b[?1049h";
constexpr const char* kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// A pseudo-terminal: the presenter writes on the slave, the test reads the master.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    name_ = ptsname(master_);
    slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    Resize(80, 25);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Ok() const { return slave_ >= 0; }
  int Slave() const { return slave_; }
  const std::string& Name() const { return name_; }
  // A descriptor of the slave for a presenter to own.
  int NewSlave() const { return dup(slave_); }

  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // What the slave got, up to and including the first `end` (bounded by a few seconds).
  std::string ReadThrough(const std::string& end) {
    std::string got;
    for (int waits = 0; waits < 50 && got.find(end) == std::string::npos; ++waits) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 100) != 1) continue;
      char bytes[4096];
      const ssize_t n = read(master_, bytes, sizeof bytes);
      if (n <= 0) break;
      got.append(bytes, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Everything written so far: a marker written straight on the slave shows the end.
  std::string ReadAll() {
    static const std::string kMarker = "<end of output>";
    if (write(slave_, kMarker.data(), kMarker.size()) != static_cast<ssize_t>(kMarker.size())) {
      return "(no marker)";
    }
    std::string got = ReadThrough(kMarker);
    if (got.ends_with(kMarker)) got.resize(got.size() - kMarker.size());
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

termios ModeOf(int fd) {
  termios mode{};
  tcgetattr(fd, &mode);
  return mode;
}

void ExpectSameMode(const termios& expected, const termios& actual) {
  EXPECT_EQ(actual.c_iflag, expected.c_iflag);
  EXPECT_EQ(actual.c_oflag, expected.c_oflag);
  EXPECT_EQ(actual.c_cflag, expected.c_cflag);
  EXPECT_EQ(actual.c_lflag, expected.c_lflag);
  EXPECT_EQ(std::memcmp(actual.c_cc, expected.c_cc, sizeof actual.c_cc), 0);
}

VideoBuffer SampleScreen() {
  VideoBuffer buffer;
  buffer.At(0, 0) = Cell{0xC9, 0x1F};
  buffer.At(1, 0) = Cell{0xCD, 0x1F};
  buffer.At(5, 3) = Cell{'P', 0xCE};
  buffer.SetCursor(2, 2);
  return buffer;
}

TEST(PresenterPty, TakesTheTerminalAtTheFirstFrameAndGivesItBackAtTheEnd) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const termios before = ModeOf(pty.Slave());
  const VideoBuffer buffer = SampleScreen();
  ScreenRenderer reference;
  {
    TerminalPresenter presenter(pty.NewSlave());
    presenter.Bell();
    EXPECT_EQ(pty.ReadAll(), "\a") << "a bell before any frame takes nothing over";
    ExpectSameMode(before, ModeOf(pty.Slave()));

    presenter.Present(buffer, false);
    presenter.Bell();
    EXPECT_EQ(pty.ReadAll(), kEnter + reference.Render(buffer) + "\a");
    const termios during = ModeOf(pty.Slave());
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);

    presenter.Present(buffer, true);
    EXPECT_EQ(pty.ReadAll(), "") << "an unchanged frame writes nothing";
  }
  EXPECT_EQ(pty.ReadAll(), kLeave);
  ExpectSameMode(before, ModeOf(pty.Slave()));
}

TEST(PresenterPty, SuspendGivesTheTerminalBackAndResumeDrawsItAllAgain) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const termios before = ModeOf(pty.Slave());
  VideoBuffer buffer = SampleScreen();
  TerminalPresenter presenter(pty.NewSlave());
  presenter.Present(buffer, true);
  pty.ReadAll();

  presenter.Suspend();
  EXPECT_EQ(pty.ReadAll(), kLeave);
  ExpectSameMode(before, ModeOf(pty.Slave()));
  const VideoBuffer drawn = buffer;
  buffer.At(10, 10) = Cell{'n', 0x0A};
  presenter.Present(buffer, true);
  presenter.Bell();
  EXPECT_EQ(pty.ReadAll(), "") << "nothing while another program has the terminal";

  presenter.Resume();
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
  TerminalPresenter presenter(pty.NewSlave());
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
  FramePacer::TimePoint now{10s};
  TerminalPresenter presenter(pty.NewSlave(), [&now] { return now; });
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
  TerminalPresenter presenter(pty.NewSlave());
  ScreenRenderer reference;
  reference.SetVisibleSize(40, 10);
  presenter.Present(buffer, true);
  EXPECT_EQ(pty.ReadAll(), kEnter + reference.Render(buffer));

  pty.Resize(80, 25);
  reference.SetVisibleSize(80, 25);
  presenter.Present(buffer, true);
  EXPECT_EQ(pty.ReadAll(), reference.Render(buffer)) << "drawn in full at the new size";
}

// NIMB_CONSOLE in a child of its own session, so it can have (or lack) a controlling terminal.
TEST(PresenterSelection, DrawsOnlyWhereTheSettingAndTheCallersLineAllow) {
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
      setsid();
      int terminal = -1;
      if (c.controllingTerminal) {
        terminal = open(pty.Name().c_str(), O_RDWR);  // the session's first tty: controlling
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
      screen.reset();
      _exit(presenter ? 10 : headless ? 11 : 12);
    }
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

// The demo program in a detached tmux pane of exactly 80 x 25, read back with capture-pane.
class PresenterTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_.Available()) GTEST_SKIP() << "tmux is not installed";
  }

  test::ProcessResult Tmux(std::vector<std::string> arguments) {
    return tmux_.Run(std::move(arguments));
  }

  std::string Query(const std::string& format) { return tmux_.Query(format); }

  std::vector<std::string> Rows(const std::string& capture) {
    std::vector<std::string> rows;
    std::istringstream lines(capture);
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
  }

  // Captures the pane (with -e, its colours as SGR) until `done` holds, for a few seconds at most.
  template <typename Done>
  std::string CaptureUntil(std::vector<std::string> flags, Done done) {
    std::vector<std::string> arguments = {"capture-pane", "-p", "-t", "demo"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    std::string capture;
    for (int tries = 0; tries < 100; ++tries) {
      capture = Tmux(arguments).out;
      if (done(capture)) break;
      std::this_thread::sleep_for(50ms);
    }
    return capture;
  }

  test::TmuxSession tmux_{"demo"};
};

TEST_F(PresenterTmux, DemoDrawsItsBoxInColourAndRestoresTheTerminal) {
  const auto made =
      Tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "demo", PRESENTER_DEMO_BINARY, ";",
            "set-option", "-t", "demo", "remain-on-exit", "on"});
  ASSERT_TRUE(made.exited && made.code == 0) << made.err;

  const auto hasBox = [](const std::string& capture) {
    return capture.find("\xE2\x95\x9D") != std::string::npos;  // ╝, the last cell of the box
  };
  const std::string plain = CaptureUntil({}, hasBox);
  ASSERT_TRUE(hasBox(plain)) << plain;
  const auto rows = Rows(plain);
  ASSERT_EQ(rows.size(), 25u) << plain;
  const std::string left(10, ' ');
  std::string across;
  for (int i = 0; i < 38; ++i) across += "\xE2\x95\x90";  // ═
  const std::string side = "\xE2\x95\x91";                // ║
  EXPECT_EQ(rows[0], "") << "nothing scrolled: the top row is still blank";
  EXPECT_EQ(rows[5], left + "\xE2\x95\x94" + across + "\xE2\x95\x97");  // ╔ ═ ╗
  EXPECT_EQ(rows[6], left + side + " ZOMBREL \xE2\x98\xBA" + std::string(28, ' ') + side);
  EXPECT_EQ(rows[8], left + side + " PAGE" + std::string(33, ' ') + side);
  EXPECT_EQ(rows[12], left + "\xE2\x95\x9A" + across + "\xE2\x95\x9D");  // ╚ ═ ╝
  EXPECT_EQ(rows[24], "bottom right:" + std::string(66, ' ') + "#") << "the last cell is drawn";

  const std::string coloured = CaptureUntil({"-e"}, hasBox);
  const struct {
    const char* what;
    std::string sgr;
  } colours[] = {
      {"grey on blue screen", "\x1b[37m\x1b[44m"},
      {"white border", "\x1b[97m\xE2\x95\x94"},
      {"yellow title", "\x1b[93mZOMBREL"},
      {"bright green face", "\x1b[92m\xE2\x98\xBA"},
      {"blinking yellow on red", "\x1b[5m\x1b[93m\x1b[41mPAGE"},
      {"black on grey", "\x1b[30m\x1b[47mbottom right:"},
  };
  for (const auto& c : colours) {
    EXPECT_NE(coloured.find(c.sgr), std::string::npos) << c.what << "\n" << coloured;
  }
  EXPECT_EQ(Query("#{alternate_on}"), "1");
  EXPECT_EQ(Query("#{cursor_x},#{cursor_y}"), "12,10");

  const auto sent = Tmux({"send-keys", "-t", "demo", "q"});
  ASSERT_TRUE(sent.exited && sent.code == 0) << sent.err;
  // Dead once tmux has read everything the demo wrote and its tty is closed.
  std::string dead;
  for (int tries = 0; tries < 100 && dead != "1"; ++tries) {
    std::this_thread::sleep_for(50ms);
    dead = Query("#{pane_dead}");
  }
  ASSERT_EQ(dead, "1") << "the demo did not end after a key";
  EXPECT_EQ(Query("#{alternate_on}"), "0") << "the alternate screen was not left";
  // The whole history: the demo's line from before, then its verdict on the tty mode.
  const std::string after = Tmux({"capture-pane", "-p", "-t", "demo", "-S", "-", "-E", "-"}).out;
  EXPECT_NE(after.find("presenter demo: normal screen\npresenter demo: terminal restored\n"),
            std::string::npos)
      << after;
  EXPECT_EQ(after.find("\xE2\x95\x94"), std::string::npos) << "the box stays off the screen";
}

}  // namespace
}  // namespace nimb
