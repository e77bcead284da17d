// The built program started by a board (board_stand_in) in the sysop's tmux pane, as a board
// starts it: the board owns the caller's line and leaves descriptors of its own open. A
// termination signal at the reason prompt, during the page's animation and during the chat, and
// the board killed mid-call, each end the door through its shut-down: exit code 0, the record
// written back, "Carrier lost." for a hang-up alone, and the pane's terminal as the door found
// it. No program the door starts sees the board's descriptors or the door's own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "board/records.h"
#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/descriptors.h"
#include "harness/door_site.h"
#include "harness/loopback_listener.h"
#include "harness/page_frames.h"
#include "harness/process.h"
#include "harness/temp_dir.h"
#include "harness/test_board.h"
#include "harness/tmux_session.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// The sysop's two macros: a program that keeps the caller's line (*H) and one that does not.
constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "ChatTitle": "Sysop's Chat",
             "SysopMacros": ["*H/bin/sleep 60", "/bin/sleep 61"]},
  "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1},
  "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
})";

// The pane's program: notes the terminal's mode, runs the board, notes its exit code and keeps
// the terminal open afterwards for the test to look at.
constexpr const char* kPaneScript =
    "stty -g >\"$0/before\"; \"$@\"; echo $? >\"$0/code.part\" && mv \"$0/code.part\" "
    "\"$0/code\"; exec sleep 600";

class BoardInAPane : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    site.InstallDoor();
    site.InstallPageScreens();
    WriteFile(site.Door() / "DIE_ZOMB.CFG", PageConfig({}));
    site.MakeBoard(kBoard);
    WriteFile(site.Board() / "PAGESTAT.RA", "3\r\n");
    record = site.BoardFile("EXITINFO.BBS");
  }

  void TearDown() override {
    // A door that outlived a failed test goes with it.
    if (doorPid > 0 && kill(doorPid, 0) == 0) kill(doorPid, SIGKILL);
  }

  // The board on a line of `kind` (pty, pty-thread, telnet, raw) starts the door; for a socket the
  // caller is this test, at the other end of the board's connection. Returns once the door runs.
  void StartTheBoard(const std::string& kind, std::map<std::string, std::string> env = {}) {
    std::vector<std::string> argv = {"/bin/sh",
                                     "-c",
                                     kPaneScript,
                                     scratch.Path().string(),
                                     BOARD_STAND_IN_BINARY,
                                     scratch.Path().string(),
                                     kind};
    if (kind == "telnet" || kind == "raw") argv.push_back(std::to_string(listener.Port()));
    argv.insert(argv.end(), {"--", ZOMBREL_BINARY});
    site.StartIn(sysop, argv, std::move(env));
    if (kind == "telnet" || kind == "raw") {
      const int connection = listener.Accept();
      ASSERT_GE(connection, 0) << "the board never connected";
      caller = std::make_unique<CallerLine>(CallerLine::Kind::TelnetSocket, connection);
    }
    ASSERT_TRUE(Eventually([&] { return !ReadFile(scratch / "door.pid").empty(); }))
        << "the board did not start the door";
    doorPid = std::stoi(ReadFile(scratch / "door.pid"));
    boardPid = std::stoi(ReadFile(scratch / "board.pid"));
  }

  // The door's exit code as the board heard it.
  std::optional<int> BoardHeard() {
    if (!Eventually([&] { return fs::exists(scratch / "code"); })) return std::nullopt;
    return std::stoi(ReadFile(scratch / "code"));
  }

  // The pane's terminal is as the door found it: its mode (stty -g), the cursor shown, the
  // normal screen, and no keypad or mouse mode left on.
  void ExpectTheTerminalGivenBack() {
    const ProcessResult mode = RunProcess({"/bin/stty", "-F", sysop.Query("#{pane_tty}"), "-g"});
    EXPECT_EQ(mode.out, ReadFile(scratch / "before")) << "the terminal's mode";
    const std::vector<std::pair<std::string, std::string>> flags = {{"#{cursor_flag}", "1"},
                                                                    {"#{alternate_on}", "0"},
                                                                    {"#{keypad_flag}", "0"},
                                                                    {"#{keypad_cursor_flag}", "0"},
                                                                    {"#{mouse_any_flag}", "0"}};
    for (const auto& [format, expected] : flags) {
      EXPECT_EQ(sysop.Query(format), expected) << format;
    }
  }

  bool CarrierLostLogged() const {
    return site.BoardFile("RA.LOG").find("Carrier lost.") != std::string::npos;
  }

  DoorSite site;
  TmuxSession sysop;
  TempDir scratch{"zombrel-board"};
  LoopbackListener listener;
  std::unique_ptr<CallerLine> caller;
  std::string record;  // the caller's record as the board wrote it
  pid_t doorPid = -1;
  pid_t boardPid = -1;
};

// Where the door is when the signal comes.
enum class Moment { AtTheReasonPrompt, DuringTheAnimation, DuringTheChat };

std::string MomentName(Moment moment) {
  switch (moment) {
    case Moment::AtTheReasonPrompt:
      return "AtTheReasonPrompt";
    case Moment::DuringTheAnimation:
      return "DuringTheAnimation";
    case Moment::DuringTheChat:
      break;
  }
  return "DuringTheChat";
}

class SignalToTheDoor : public BoardInAPane,
                        public ::testing::WithParamInterface<std::tuple<int, Moment>> {
 protected:
  // The sysop takes the door there: the reason typed at the sysop's keyboard starts the page,
  // ALT-C the chat.
  void ReachTheMoment(Moment moment) {
    ASSERT_TRUE(WaitForField(sysop, kPageReasonField)) << "no reason field";
    if (moment == Moment::DuringTheAnimation) {
      sysop.Type("help");
      sysop.Keys({"Enter"});
      ASSERT_TRUE(sysop.WaitForText(FrameMarker(10, 3))) << "no animation";
    } else if (moment == Moment::DuringTheChat) {
      sysop.Keys({"M-c"});
      ASSERT_TRUE(sysop.WaitForText("Sysop's Chat", 0)) << "no chat";
    }
  }
};

TEST_P(SignalToTheDoor, EndsThroughTheShutDownAndGivesTheTerminalBack) {
  const auto [signal, moment] = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartTheBoard("pty"));
  ASSERT_NO_FATAL_FAILURE(ReachTheMoment(moment));
  kill(doorPid, signal);

  EXPECT_EQ(BoardHeard(), 0) << "not a normal end";
  const auto written = FromBytes<ExitInfoRecord>(site.BoardFile("EXITINFO.BBS"));
  if (moment == Moment::DuringTheAnimation) {
    EXPECT_EQ(written.PageReason.view(), "help") << "the record was not written back";
  } else {
    ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  }
  EXPECT_EQ(CarrierLostLogged(), signal == SIGHUP) << site.BoardFile("RA.LOG");
  ExpectTheTerminalGivenBack();
}

INSTANTIATE_TEST_SUITE_P(
    SignalsAndMoments, SignalToTheDoor,
    ::testing::Combine(::testing::Values(SIGHUP, SIGTERM, SIGINT),
                       ::testing::Values(Moment::AtTheReasonPrompt, Moment::DuringTheAnimation,
                                         Moment::DuringTheChat)),
    [](const ::testing::TestParamInfo<std::tuple<int, Moment>>& param) {
      const int signal = std::get<0>(param.param);
      const std::string name = signal == SIGHUP ? "Hup" : signal == SIGTERM ? "Term" : "Int";
      return name + MomentName(std::get<1>(param.param));
    });

// The board is killed (SIGKILL) while the door waits for the reason: the door, its child,
// notices and ends through its shut-down, however the line was the board's. This test takes
// the orphaned door as its own child, to learn its exit code.
class KilledBoard : public BoardInAPane, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    BoardInAPane::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  void TearDown() override {
    BoardInAPane::TearDown();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // The orphaned door's exit code (128 + the signal that ended it), or nothing when it did
  // not end in time.
  std::optional<int> DoorsEnd(const Deadline& deadline = Deadline()) {
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, doorPid, 0));
    if (ended < 0) return std::nullopt;
    pollfd waiting{ended, POLLIN, 0};
    const bool done = poll(&waiting, 1, deadline.MillisecondsLeft()) == 1;
    close(ended);
    siginfo_t info{};
    if (!done || waitid(P_PID, static_cast<id_t>(doorPid), &info, WEXITED) != 0) {
      return std::nullopt;
    }
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  }
};

TEST_P(KilledBoard, EndsTheDoorThroughItsShutDown) {
  ASSERT_NO_FATAL_FAILURE(StartTheBoard(GetParam()));
  ASSERT_TRUE(WaitForField(sysop, kPageReasonField)) << "no reason field";
  ASSERT_EQ(kill(boardPid, SIGKILL), 0);

  EXPECT_EQ(DoorsEnd(), 0) << "the door did not end by itself";
  if (caller) {
    EXPECT_TRUE(caller->WaitForTheEnd()) << "the caller's connection stayed open";
  }
  ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  EXPECT_TRUE(CarrierLostLogged()) << site.BoardFile("RA.LOG");
  ExpectTheTerminalGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Lines, KilledBoard, ::testing::Values("pty", "telnet", "raw"),
                         [](const ::testing::TestParamInfo<const char*>& line) {
                           const std::string kind = line.param;
                           return kind == "pty"   ? std::string("Pty")
                                  : kind == "raw" ? std::string("RawSocket")
                                                  : std::string("TelnetSocket");
                         });

// A board that starts the door from a thread of its own, which ends mid-call while the board
// goes on: that is no end of the board, and the door goes on until the caller is done.
TEST_F(BoardInAPane, AThreadOfTheBoardThatEndsIsNotItsEnd) {
  ASSERT_NO_FATAL_FAILURE(StartTheBoard("pty-thread"));
  ASSERT_TRUE(WaitForField(sysop, kPageReasonField)) << "no reason field";
  WriteFile(scratch / "end-thread", "x");
  ASSERT_TRUE(Eventually([&] { return fs::exists(scratch / "thread-ended"); }));
  // The door heard of the thread's end before this key: taken, it shows that the door looked at
  // its signals since and went on.
  sysop.Type("x");
  ASSERT_TRUE(
      sysop.WaitForText("x\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7", kPageReasonField.row - 1))
      << "the key was not taken";
  sysop.Keys({"BSpace", "Enter"});
  EXPECT_EQ(BoardHeard(), 0);
  ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  EXPECT_FALSE(CarrierLostLogged()) << site.BoardFile("RA.LOG");
}

// Every program the door starts, with the board's leftovers (5, 7, 9) and the door's own
// descriptors (the line, the console socket, ...) open in the door: the screen's command codes,
// the sysop's macros and shell, and the page hook. Each is a sleep, looked at while it runs.
class ProgramsOfTheDoor : public BoardInAPane {
 protected:
  // A program's descriptors once the door has started it; the program is then ended, and the
  // door goes on.
  Descriptors NextProgramsDescriptors() {
    const pid_t program = ChildRunning(doorPid, "/bin/sleep");
    if (program < 0) {
      ADD_FAILURE() << "the door started no program";
      return {};
    }
    WaitUntilAsleep(program);
    const Descriptors seen = DescriptorsOf(program);
    kill(program, SIGTERM);
    EXPECT_TRUE(Eventually([&] { return !Running(program); })) << "the program did not end";
    return seen;
  }

  // A script that becomes a sleep, for what runs a script of the sysop's. (The sysop's shell is
  // COMSPEC: tmux gives the pane its own SHELL.)
  fs::path Sleeper(const std::string& name) {
    const fs::path script = scratch / name;
    WriteFile(script, "#!/bin/sh\nexec /bin/sleep 60\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
};

Descriptors Streams(const std::string& target) {
  return {{0, target}, {1, target}, {2, target}};
}

TEST_F(ProgramsOfTheDoor, SeeTheirStreamsAndOnlyAKeptLineBesides) {
  WriteFile(site.Door() / "ANSIS" / "ZOMBAIN.ANS",
            MarkedScreen("[ZOMBAIN]", 2) + "\x18/bin/sleep 62|\x18*H/bin/sleep 63|");
  ASSERT_NO_FATAL_FAILURE(
      StartTheBoard("telnet", {{"COMSPEC", Sleeper("shell").string()},
                               {"NIMB_PAGE_HOOK", Sleeper("hook").string()},
                               {"NIMB_CONSOLE_SOCKET", (scratch / "console").string()}}));
  const std::string terminal = sysop.Query("#{pane_tty}");
  // Once the screen's first command runs, the door has opened all of its own.
  ASSERT_GT(ChildRunning(doorPid, "/bin/sleep"), 0) << "the door started no program";
  const Descriptors door = DescriptorsOf(doorPid);
  for (int leftover : {5, 7, 9}) {
    EXPECT_TRUE(door.contains(leftover)) << "the board left " << leftover << " open to the door";
  }
  ASSERT_TRUE(door.contains(3));
  EXPECT_GT(door.size(), 7u) << "beside the board's seven, the door's own (the console socket)";
  Descriptors keptLine = Streams(terminal);
  keptLine[3] = door.at(3);

  EXPECT_EQ(NextProgramsDescriptors(), Streams(terminal)) << "the screen's command";
  EXPECT_EQ(NextProgramsDescriptors(), keptLine) << "the screen's command with *H";
  ASSERT_TRUE(WaitForField(sysop, kPageReasonField)) << "no reason field";
  // After each program the door reads the reason on; the next key waits for it meanwhile.
  sysop.Keys({"M-F1"});
  EXPECT_EQ(NextProgramsDescriptors(), keptLine) << "the macro with *H";
  sysop.Keys({"M-F2"});
  EXPECT_EQ(NextProgramsDescriptors(), Streams(terminal)) << "the macro";
  sysop.Keys({"M-j"});
  EXPECT_EQ(NextProgramsDescriptors(), Streams(terminal)) << "the sysop's shell";
  sysop.Type("help");
  sysop.Keys({"Enter"});
  EXPECT_EQ(NextProgramsDescriptors(), Streams("/dev/null")) << "the page hook";

  kill(doorPid, SIGTERM);
  EXPECT_EQ(BoardHeard(), 0);
}

}  // namespace
}  // namespace nimb::test
