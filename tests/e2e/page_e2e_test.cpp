// A whole page in the built program: the caller on a pty with libvterm as the terminal, keys
// typed when the screens come, and under tmux the sysop's terminal beside the caller's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "board/records.h"
#include "harness/caller_screen.h"
#include "harness/page_frames.h"
#include "harness/process.h"
#include "harness/tmux_session.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Spit(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The caller: a pty whose far side a thread reads into libvterm, typing each step's keys once
// its text has come (after a quiet moment when the step asks for one: a key typed while a
// screen is still being shown is dropped with it).
class PtyCaller {
 public:
  struct Step {
    std::string when;
    std::string keys;
    bool quiet = false;
  };

  PtyCaller() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
  }
  ~PtyCaller() {
    Stop();
    close(master_);
  }

  std::string Slave() const { return ptsname(master_); }
  void Start(std::vector<Step> steps) {
    steps_ = std::move(steps);
    reader_ = std::thread([this] { Read(); });
  }
  void Stop() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
  }
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::string ScreenRow(int row) {
    std::lock_guard lock(mutex_);
    return screen_.RowText(row);
  }
  std::size_t StepsDone() const { return next_; }

 private:
  void Read() {
    std::size_t from = 0;  // where the next step's text is looked for
    auto lastByte = std::chrono::steady_clock::now();
    char buffer[4096];
    while (!done_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
          std::lock_guard lock(mutex_);
          received_.append(buffer, static_cast<std::size_t>(n));
          screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
          lastByte = std::chrono::steady_clock::now();
        } else {
          std::this_thread::sleep_for(10ms);  // no slave open yet, or gone
        }
      }
      if (next_ >= steps_.size()) continue;
      const Step& step = steps_[next_];
      std::size_t at = std::string::npos;
      {
        std::lock_guard lock(mutex_);
        at = received_.find(step.when, from);
      }
      if (at == std::string::npos) continue;
      if (step.quiet && std::chrono::steady_clock::now() - lastByte < 300ms) continue;
      [[maybe_unused]] const ssize_t w = write(master_, step.keys.data(), step.keys.size());
      from = at + step.when.size();
      ++next_;
    }
  }

  int master_ = -1;
  std::thread reader_;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::string received_;
  CallerScreen screen_;
  std::vector<Step> steps_;
  std::atomic<std::size_t> next_{0};
};

// A board made by nimbtool for one remote ANSI caller, and the door's directory as a sysop
// installs it, with our own generated frames and screens.
class PageEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zombrel-page-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    boardDir = root / "board";
    doorDir = root / "door";
    fs::copy(fs::path(SOURCE_ROOT) / "share", doorDir, fs::copy_options::recursive);
    WritePageScreens([this](const std::string& name, const std::string& bytes) {
      Spit(doorDir / "ANSIS" / name, bytes);
    });
  }
  void TearDown() override { fs::remove_all(root); }

  void MakeBoard(const std::string& handle = "JC", int statusLineMode = 1) {
    Spit(root / "board.json", R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
      "exitinfo": {"UserName": "Jane Caller", "Handle": ")" +
                                  handle + R"(", "DateFormat": 1, "BaudRate": 19200,
                   "Attribute1": 8, "StatusLineMode": )" +
                                  std::to_string(statusLineMode) + R"(},
      "dorinfo": {"ComPort": 1},
      "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
    })");
    const auto made = RunProcess(
        {NIMBTOOL_BINARY, "mkboard", boardDir.string(), "--from", (root / "board.json").string()},
        {});
    ASSERT_TRUE(made.exited && made.code == 0) << made.err;
  }
  void Configure(const PageSettings& settings, int pageStatus) {
    Spit(doorDir / "DIE_ZOMB.CFG", PageConfig(settings));
    Spit(boardDir / "PAGESTAT.RA", std::to_string(pageStatus) + "\r\n");
  }

  std::map<std::string, std::string> DoorEnvironment(const std::string& line) {
    return {{"NIMB_DRIVE_C", boardDir.string()},
            {"NIMB_DOORDIR", doorDir.string()},
            {"NIMB_SPEAKER", "off"},
            {"NIMB_COM1", line}};
  }

  // Runs the door for the caller; a run that hangs is ended after a minute.
  ProcessResult RunDoor(PtyCaller& caller, std::vector<PtyCaller::Step> steps) {
    ProcessOptions options;
    options.directory = boardDir.string();
    options.env = DoorEnvironment(caller.Slave());
    options.env["NIMB_CONSOLE"] = "none";
    options.alongside = [](int pid, const std::atomic<bool>& ended) {
      const auto deadline = std::chrono::steady_clock::now() + 60s;
      while (!ended && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
      if (!ended) kill(pid, SIGKILL);
    };
    caller.Start(std::move(steps));
    auto result = RunProcess({ZOMBREL_BINARY}, options);
    std::this_thread::sleep_for(100ms);  // the last bytes reach the caller's screen
    caller.Stop();
    return result;
  }

  ExitInfoRecord Record() { return FromBytes<ExitInfoRecord>(Slurp(boardDir / "EXITINFO.BBS")); }

  fs::path root;
  fs::path boardDir;
  fs::path doorDir;
};

const PtyCaller::Step kReason{"[ZOMBAIN]", "help me\r", true};
const PtyCaller::Step kWaveEnter{"PReSS eNTeR", "\r"};

TEST_F(PageEndToEnd, AKeyDuringSet5EndsInTheWaveAndTheCredits) {
  MakeBoard();
  Configure({.frameDelayMs = 20}, 3);
  PtyCaller caller;
  const auto result = RunDoor(caller, {kReason, {"[S5F3]", "x"}, kWaveEnter});
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(caller.StepsDone(), 3u);

  const std::string received = caller.Received();
  EXPECT_NE(received.find("[S10F1]"), std::string::npos);
  EXPECT_NE(received.find("[S5F3]"), std::string::npos);
  EXPECT_EQ(received.find("[S4F1]"), std::string::npos);
  EXPECT_LT(received.find("[S5F3]"), received.find("PReSS eNTeR"));
  EXPECT_EQ(caller.ScreenRow(0), "\u25A0 vORNAX^sET zOMBREL pAGER V1.2b");
  EXPECT_EQ(caller.ScreenRow(1), "\u25A0 cODED bY pRAXUS & jUN7");

  const std::string pagerLog = Slurp(doorDir / "ZOMB.LOG");
  EXPECT_TRUE(
      pagerLog.ends_with("\r\nJane Caller (JC )\r\nREASON ENTERED FOR CHAT: help me\r\n"
                         "uSER aBORTED pAGE\r\n"))
      << pagerLog;
  EXPECT_NE(Slurp(boardDir / "RA.LOG").find("rEASON eNTERED fOR cHAT: help me\r\n"),
            std::string::npos);
  EXPECT_EQ(Record().WantsChat, 1);
  EXPECT_EQ(Record().PageReason.view(), "help me");
}

TEST_F(PageEndToEnd, AnUnansweredPageShowsEveryFrameThenNotHereTheWaveAndTheCredits) {
  MakeBoard();
  Configure({.emergency = 'N', .frameDelayMs = 10}, 3);
  PtyCaller caller;
  const auto result = RunDoor(caller, {kReason, kWaveEnter});
  EXPECT_EQ(result.code, 0) << result.err;

  // Every stored frame in its order, then one whole final set, NOTHERE and the wave.
  const std::string received = caller.Received();
  std::size_t at = 0;
  for (const auto& set : kPageStoredSets) {
    for (int frame = 1; frame <= set.frames; ++frame) {
      const std::size_t found = received.find(FrameMarker(set.set, frame), at);
      ASSERT_NE(found, std::string::npos) << FrameMarker(set.set, frame);
      at = found;
    }
  }
  int finalFrames = 0;
  std::size_t lastFinal = 0;
  for (const auto& set : kPageFinalSets) {
    for (int frame = 1; frame <= set.frames; ++frame) {
      const std::size_t found = received.find(FrameMarker(set.set, frame), at);
      if (found == std::string::npos) continue;
      ++finalFrames;
      lastFinal = std::max(lastFinal, found);
    }
  }
  EXPECT_TRUE(finalFrames == 15 || finalFrames == 40) << finalFrames;
  EXPECT_LT(lastFinal, received.find("[NOTHERE]"));
  EXPECT_LT(received.find("[NOTHERE]"), received.find("PReSS eNTeR"));
  EXPECT_EQ(caller.ScreenRow(0), "\u25A0 vORNAX^sET zOMBREL pAGER V1.2b");

  EXPECT_TRUE(Slurp(doorDir / "ZOMB.LOG")
                  .ends_with("REASON ENTERED FOR CHAT: help me\r\nsYSOP wAS pAGED bUT dID nOT "
                             "rEPLY\r\n"));
  EXPECT_EQ(Record().WantsChat, 1);
  EXPECT_EQ(Record().PageReason.view(), "help me");
}

// A caller without a handle on a default install (the door creates NOPAGE.DAT empty) is no
// no-page caller: outside the hours the emergency page is offered.
TEST_F(PageEndToEnd, ACallerWithoutAHandleIsOfferedTheEmergencyPage) {
  MakeBoard("");
  Configure({}, 2);
  PtyCaller caller;
  const auto result = RunDoor(caller, {kReason, {kQuestion, "\x1B[C\r", true}});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(fs::exists(doorDir / "NOPAGE.DAT"));
  EXPECT_EQ(Slurp(doorDir / "NOPAGE.DAT"), "");
  EXPECT_NE(caller.Received().find(kQuestion), std::string::npos);
  EXPECT_TRUE(Slurp(doorDir / "ZOMB.LOG")
                  .ends_with("uSER pAGED oUTSIDE oF pAGING hOURS\r\nuSER dECIDED nOT tO "
                             "eMERGENCY pAGE\r\n"));
}

// ---- the sysop's terminal under tmux ----

std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const std::string kBarUtf8 = RightTrimmed(
    "  \u25A0         PRESS C TO CHAT, OR ANY OTHER KEY TO ABORT THE PAGE.            \u25A0   ");

TEST_F(PageEndToEnd, TheSysopSeesTheBarOnRowOneAndTheCallersFrames) {
  TmuxSession tmux;
  if (!tmux.Available()) GTEST_SKIP() << "tmux is not installed";
  MakeBoard();
  Configure({.emergency = 'N', .frameDelayMs = 120}, 3);
  PtyCaller caller;
  caller.Start({kReason, kWaveEnter});
  std::string command;
  for (const auto& [name, value] : DoorEnvironment(caller.Slave())) {
    command += name + "=" + value + " ";
  }
  ASSERT_TRUE(tmux.Start(boardDir.string(), command + ZOMBREL_BINARY "; sleep 30"));

  // While the stored sets play: every look at the sysop's screen that finds a frame on row 2
  // finds the bar on row 1, and where the caller's screen shows the same frame, the same lines.
  int framesSeen = 0;
  int framesCompared = 0;
  for (int look = 0; look < 400; ++look) {
    const std::vector<std::string> sysop = tmux.Rows();
    if (sysop[1].find("[S7F") != std::string::npos) break;
    if (sysop[1].find("[S") == std::string::npos) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    ++framesSeen;
    EXPECT_EQ(RightTrimmed(sysop[0]), kBarUtf8) << "with " << sysop[1];
    if (caller.ScreenRow(1) == RightTrimmed(sysop[1])) {
      ++framesCompared;
      for (int row = 1; row < 22; ++row) {
        EXPECT_EQ(caller.ScreenRow(row), RightTrimmed(sysop[static_cast<std::size_t>(row)]))
            << "row " << row + 1 << " of " << sysop[1];
      }
    }
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_GT(framesSeen, 10);
  EXPECT_GT(framesCompared, 5);
  // The caller's terminal never shows the bar.
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(caller.ScreenRow(row).find("PRESS C"), std::string::npos);

  // The sysop refuses: NOTNOW, the wave (the caller presses Enter) and the credits.
  tmux.Keys({"n"});
  for (int i = 0; i < 200; ++i) {
    if (Slurp(doorDir / "ZOMB.LOG").find("sYSOP aBORTED pAGE") != std::string::npos &&
        caller.StepsDone() == 2 && caller.Received().find("vORNAX") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  caller.Stop();
  EXPECT_NE(Slurp(doorDir / "ZOMB.LOG").find("sYSOP aBORTED pAGE\r\n"), std::string::npos);
  EXPECT_NE(caller.Received().find("[NOTNOW]"), std::string::npos);
}

// The pager's banner on status page 9 when the record holds page 9 already, as after every
// earlier run on the node.
TEST_F(PageEndToEnd, TheBannerShowsWhenTheRecordHoldsPage9) {
  TmuxSession tmux;
  if (!tmux.Available()) GTEST_SKIP() << "tmux is not installed";
  MakeBoard("JC", 9);
  Configure({}, 3);
  PtyCaller caller;
  caller.Start({{"[ZOMBAIN]", "\r", true}});
  std::string command;
  for (const auto& [name, value] : DoorEnvironment(caller.Slave())) {
    command += name + "=" + value + " ";
  }
  ASSERT_TRUE(tmux.Start(boardDir.string(), command + ZOMBREL_BINARY "; sleep 30"));
  const auto rows = tmux.RowsOnceShown("[ZOMBAIN]");
  EXPECT_NE(rows[23].find("[vORNAX^sET zOMBREL pAGER v1.2b]"), std::string::npos) << rows[23];
  EXPECT_NE(rows[24].find("[ cODED bY pRAXUS & jUN7 ]"), std::string::npos) << rows[24];
  EXPECT_EQ(rows[23].find("ALT:"), std::string::npos) << rows[23];
  for (int i = 0; i < 100 && caller.Received().find("vORNAX") == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  caller.Stop();
}

// The demo's second way: the caller types in a terminal of their own (a tmux pane running
// caller_terminal), which shows the door's CP437 screens in UTF-8.
TEST_F(PageEndToEnd, ACallerTerminalInAPaneCarriesTheWholeCall) {
  TmuxSession tmux;
  if (!tmux.Available()) GTEST_SKIP() << "tmux is not installed";
  const fs::path terminal = fs::path(ZOMBREL_BINARY).parent_path() / "caller_terminal";
  ASSERT_TRUE(fs::exists(terminal)) << terminal;
  MakeBoard();
  Configure({.emergency = 'N', .frameDelayMs = 10}, 3);
  ASSERT_TRUE(
      tmux.Start(root.string(), terminal.string() + " " + (root / "line").string() + "; sleep 30"));
  for (int i = 0; i < 100 && !fs::exists(root / "line"); ++i) std::this_thread::sleep_for(20ms);
  std::string line = Slurp(root / "line");
  while (!line.empty() && line.back() == '\n') line.pop_back();
  ASSERT_FALSE(line.empty());

  ProcessOptions options;
  options.directory = boardDir.string();
  options.env = DoorEnvironment(line);
  options.env["NIMB_CONSOLE"] = "none";
  options.alongside = [&](int pid, const std::atomic<bool>& ended) {
    // The main screen, then the reason typed in the pane.
    const auto rows = tmux.RowsOnceShown("[ZOMBAIN]");
    EXPECT_NE(rows[1].find("[ZOMBAIN]"), std::string::npos) << rows[1];
    std::this_thread::sleep_for(300ms);
    tmux.Keys({"-l", "my pane"});
    tmux.Keys({"Enter"});
    tmux.RowsOnceShown("PReSS eNTeR");
    tmux.Keys({"Enter"});
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    if (!ended) kill(pid, SIGKILL);
  };
  const auto result = RunProcess({ZOMBREL_BINARY}, options);
  EXPECT_EQ(result.code, 0) << result.err;
  const auto rows = tmux.RowsOnceShown("[the line is closed]");
  // The credits square, CP437 0xFE, in UTF-8.
  EXPECT_EQ(RightTrimmed(rows[0]), "\u25A0 vORNAX^sET zOMBREL pAGER V1.2b");
  EXPECT_EQ(Record().PageReason.view(), "my pane");
  EXPECT_TRUE(Slurp(doorDir / "ZOMB.LOG").ends_with("sYSOP wAS pAGED bUT dID nOT rEPLY\r\n"));
}

}  // namespace
}  // namespace nimb::test
