// A whole page in the built program: the caller on a pty with libvterm as the terminal, keys
// typed when the screens come, and under tmux the sysop's terminal beside the caller's.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/records.h"
#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/descriptors.h"
#include "harness/door_site.h"
#include "harness/page_frames.h"
#include "harness/test_board.h"
#include "harness/tmux_session.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// The emergency question of PageConfig at (10, 12); once it is written the door reads the
// choice.
constexpr int kQuestionColumn = 10;
constexpr int kQuestionRow = 12;

// Our main screen (its marker on row 2) with the empty reason field of PageConfig.
ScreenRows PageMainScreen() {
  ScreenRows rows(23);
  rows[1] = "[ZOMBAIN]";
  rows[19] = "         \u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7";
  return rows;
}

// The caller's screen after the credits: the door cleared it for them.
const ScreenRows kCreditsScreen = {"\u25A0 vORNAX^sET zOMBREL pAGER V1.2b",
                                   "\u25A0 cODED bY pRAXUS & jUN7"};

const std::string kBarUtf8 =
    "  \u25A0         PRESS C TO CHAT, OR ANY OTHER KEY TO ABORT THE PAGE.            \u25A0";

bool QuestionReady(const CallerScreen& screen) {
  const std::string question = kQuestion;
  return screen.RowText(kQuestionRow - 1).find(question) ==
             static_cast<std::size_t>(kQuestionColumn - 1) &&
         screen.CursorRow() == kQuestionRow - 1 &&
         screen.CursorColumn() == kQuestionColumn - 1 + static_cast<int>(question.size());
}

// The frame named on row 2 of a screen ("[S7F3]"), or nothing.
std::string FrameOn(const ScreenRows& rows) {
  if (rows.size() < 2 || !rows[1].starts_with("[S")) return {};
  return rows[1].substr(0, rows[1].find(']') + 1);
}

// A board made by nimbtool for one remote ANSI caller, and the door's directory as a sysop
// installs it, with our own generated frames and screens.
class PageEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    site.InstallDoor();
    site.InstallPageScreens();
  }

  void MakeBoard(const std::string& handle = "JC", int statusLineMode = 1) {
    site.MakeBoard(R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
      "exitinfo": {"UserName": "Jane Caller", "Handle": ")" +
                   handle + R"(", "DateFormat": 1, "BaudRate": 19200,
                   "Attribute1": 8, "StatusLineMode": )" +
                   std::to_string(statusLineMode) + R"(},
      "dorinfo": {"ComPort": 1},
      "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
    })");
  }
  void Configure(const PageSettings& settings, int pageStatus) {
    WriteFile(site.Door() / "DIE_ZOMB.CFG", PageConfig(settings));
    WriteFile(site.Board() / "PAGESTAT.RA", std::to_string(pageStatus) + "\r\n");
  }

  // The caller gives the reason once the field is ready on the main screen.
  void GiveTheReason(const std::string& reason) {
    ASSERT_TRUE(WaitForField(caller, kPageReasonField)) << "no reason field";
    EXPECT_PRED_FORMAT2(SameRows, PageMainScreen(), caller.Rows());
    caller.Type(reason + "\r");
  }
  // The caller presses Enter once the wave runs.
  void AnswerTheWave() {
    ASSERT_TRUE(caller.WaitForText(kWave)) << "no wave";
    caller.Type("\r");
  }

  ExitInfoRecord Record() const {
    return FromBytes<ExitInfoRecord>(site.BoardFile("EXITINFO.BBS"));
  }

  // The page hook: hook.sh in the door's directory, the shell script `body`, given as its first
  // argument the directory "heard" beside it. Answers the door's options that name it.
  ProcessOptions WithHook(const std::string& body) {
    fs::create_directory(Heard());
    WriteFile(Hook(), "#!/bin/sh\n" + body);
    fs::permissions(Hook(), fs::perms::owner_all);
    ProcessOptions options;
    options.env["NIMB_PAGE_HOOK"] = Hook().string() + " " + Heard().string();
    return options;
  }
  fs::path Hook() const { return site.Door() / "hook.sh"; }
  fs::path Heard() const { return site.Door() / "heard"; }

  DoorSite site;
  CallerLine caller;
};

TEST_F(PageEndToEnd, AKeyDuringSet5EndsInTheWaveAndTheCredits) {
  MakeBoard();
  Configure({.frameDelayMs = 20}, 3);
  auto door = site.StartDoor(caller);
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));
  ASSERT_TRUE(caller.WaitForText("[S5F3]"));
  caller.Type("x");
  ASSERT_NO_FATAL_FAILURE(AnswerTheWave());
  const ProcessResult result = door->Wait();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;
  caller.ReadToTheEnd();

  const std::string received = caller.Received();
  EXPECT_NE(received.find("[S10F1]"), std::string::npos);
  EXPECT_EQ(received.find("[S4F1]"), std::string::npos);
  EXPECT_LT(received.find("[S5F3]"), received.find(kWave));
  EXPECT_PRED_FORMAT2(SameRows, kCreditsScreen, caller.Rows());

  EXPECT_TRUE(site.DoorFile("ZOMB.LOG")
                  .ends_with("\r\nJane Caller (JC )\r\nREASON ENTERED FOR CHAT: help me\r\n"
                             "uSER aBORTED pAGE\r\n"))
      << site.DoorFile("ZOMB.LOG");
  EXPECT_NE(site.BoardFile("RA.LOG").find("rEASON eNTERED fOR cHAT: help me\r\n"),
            std::string::npos);
  EXPECT_EQ(Record().WantsChat, 1);
  EXPECT_EQ(Record().PageReason.view(), "help me");
}

// The caller's cursor key gives the page up, and nothing of it ends the wave: the wave runs on
// until the caller presses a key of its own.
TEST_F(PageEndToEnd, ACursorKeyEndsThePageButNotTheWave) {
  MakeBoard();
  Configure({.frameDelayMs = 20}, 3);
  auto door = site.StartDoor(caller);
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));
  ASSERT_TRUE(caller.WaitForText("[S9F2]"));
  caller.Type("\x1B[A");
  ASSERT_TRUE(caller.WaitForText(kWave)) << "no wave";
  // Its twelve frames, and the first again.
  ASSERT_TRUE(Eventually([&] {
    const std::string received = caller.Received();
    const std::size_t first = received.find(kWave);
    return first != std::string::npos && received.find(kWave, first + 1) != std::string::npos;
  })) << "the wave ended without a key";
  EXPECT_EQ(caller.Received().find("vORNAX"), std::string::npos);
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  caller.ReadToTheEnd();
  EXPECT_PRED_FORMAT2(SameRows, kCreditsScreen, caller.Rows());
  EXPECT_TRUE(site.DoorFile("ZOMB.LOG").ends_with("uSER aBORTED pAGE\r\n"))
      << site.DoorFile("ZOMB.LOG");
}

// The notification of a sysop elsewhere: a hook that writes what it got and then sleeps for a
// minute. The page runs on and the door ends while both hooks still sleep, so nothing waited
// for them; each saw its arguments, its environment and nothing of the door's but /dev/null.
TEST_F(PageEndToEnd, ThePageHookHearsTheStartAndTheEndAndIsNotWaitedFor) {
  MakeBoard();
  Configure({.frameDelayMs = 20}, 3);
  const fs::path heard = Heard();
  const fs::path hook = Hook();
  auto door = site.StartDoor(
      caller,
      WithHook("out=\"$1/$NIMB_PAGE_EVENT\"; shift\n"
               "for arg in \"$@\"; do printf '%s|' \"$arg\"; done > \"$out.args\"\n"
               "printf '%s|%s|%s' \"$NIMB_PAGE_NAME\" \"$NIMB_PAGE_KIND\" \"$NIMB_PAGE_OUTCOME\" "
               "> \"$out.env\"\n"
               "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > \"$out.fds\"\n"
               "echo $$ > \"$out.pid\"\n"
               "exec sleep 60\n"));
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));
  ASSERT_TRUE(caller.WaitForText("[S9F2]"));
  caller.Type("x");
  ASSERT_NO_FATAL_FAILURE(AnswerTheWave());
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;

  auto heardFile = [&](const std::string& name) {
    for (int tries = 0; tries < 500 && !fs::exists(heard / name); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadFile(heard / name);
  };
  EXPECT_EQ(heardFile("start.args"), "start|--|2|Jane Caller|JC|help me|normal|");
  EXPECT_EQ(heardFile("end.args"), "end|--|2|Jane Caller|JC|help me|normal|abandoned|");
  EXPECT_EQ(heardFile("end.env"), "Jane Caller|normal|abandoned");
  // Besides /dev/null only what the shell itself opened: the script it reads and the file it
  // writes the listing to.
  std::istringstream descriptors(heardFile("start.fds"));
  int nulls = 0;
  for (std::string target; std::getline(descriptors, target);) {
    if (target == "/dev/null") {
      ++nulls;
    } else {
      EXPECT_TRUE(target == hook.string() || target == (heard / "start.fds").string()) << target;
    }
  }
  EXPECT_EQ(nulls, 3);
  for (const char* event : {"start.pid", "end.pid"}) {
    const pid_t pid = std::stoi(heardFile(event));
    EXPECT_EQ(kill(pid, 0), 0) << event << " no longer sleeps: the door waited for it";
    kill(pid, SIGKILL);
  }
  EXPECT_EQ(site.BoardFile("RA.LOG").find("Page hook"), std::string::npos);
}

// A hook that writes its process id and fails at once, on a page of two-second frames that
// would run for minutes: the door reaps the start's hook while the page goes on and the end's
// while the wave waits, none stays a zombie of the door's, and each failure has its line.
TEST_F(PageEndToEnd, EachHookIsReapedOnceItEndsWhileTheDoorGoesOn) {
  MakeBoard();
  Configure({.frameDelayMs = 2000}, 3);
  const std::string failed = "Page hook " + Hook().string() + " ended with code 3.\r\n";
  const auto hookPid = [&](const char* event) {
    const fs::path file = Heard() / (std::string(event) + ".pid");
    EXPECT_TRUE(Eventually([&] { return fs::exists(file); })) << event << " hook did not run";
    return fs::exists(file) ? static_cast<pid_t>(std::stoi(ReadFile(file))) : 0;
  };
  auto door =
      site.StartDoor(caller, WithHook("echo $$ > \"$1/$NIMB_PAGE_EVENT.new\"\n"
                                      "mv \"$1/$NIMB_PAGE_EVENT.new\" \"$1/$NIMB_PAGE_EVENT.pid\"\n"
                                      "exit 3\n"));
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));

  const pid_t start = hookPid("start");
  ASSERT_GT(start, 0);
  EXPECT_TRUE(Eventually([&] { return Reaped(start); })) << "the start's hook stays a zombie";
  EXPECT_TRUE(
      Eventually([&] { return site.BoardFile("RA.LOG").find(failed) != std::string::npos; }));
  EXPECT_EQ(caller.Received().find(kWave), std::string::npos) << "the page ended meanwhile";

  caller.Type("x");
  ASSERT_TRUE(caller.WaitForText(kWave)) << "no wave";
  const pid_t end = hookPid("end");
  ASSERT_GT(end, 0);
  EXPECT_TRUE(Eventually([&] { return Reaped(end); })) << "the end's hook stays a zombie";
  EXPECT_TRUE(Running(door->Pid())) << "the door did not wait at the wave";
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  const std::string log = site.BoardFile("RA.LOG");
  std::size_t lines = 0;
  for (auto at = log.find(failed); at != std::string::npos; at = log.find(failed, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << log;
}

// A hook that is not there, or not executable, cannot start: the page goes on, and the system
// log has one line for the page, not one for its start and one for its end.
struct UnstartableHook {
  const char* name;
  const char* file;  // in the door's directory
  bool writtenNotExecutable;
};

class HookThatCannotStart : public PageEndToEnd,
                            public ::testing::WithParamInterface<UnstartableHook> {};

TEST_P(HookThatCannotStart, IsOneLineForThePage) {
  const fs::path hook = site.Door() / GetParam().file;
  if (GetParam().writtenNotExecutable) {
    WriteFile(hook, "#!/bin/sh\nexit 0\n");
    fs::permissions(hook, fs::perms::owner_read | fs::perms::owner_write);
  }
  MakeBoard();
  Configure({.frameDelayMs = 20}, 3);
  ProcessOptions options;
  options.env["NIMB_PAGE_HOOK"] = hook.string();
  auto door = site.StartDoor(caller, options);
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));
  ASSERT_TRUE(caller.WaitForText("[S5F3]")) << "the page did not run";
  caller.Type("x");
  ASSERT_NO_FATAL_FAILURE(AnswerTheWave());
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  const std::string log = site.BoardFile("RA.LOG");
  const std::string notStarted = "Page hook " + hook.string() + " not started: ";
  std::size_t lines = 0;
  for (auto at = log.find(notStarted); at != std::string::npos; at = log.find(notStarted, at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookThatCannotStart,
                         ::testing::Values(UnstartableHook{"Missing", "no-such-hook", false},
                                           UnstartableHook{"NotExecutable", "plain.sh", true}),
                         [](const ::testing::TestParamInfo<UnstartableHook>& hook) {
                           return std::string(hook.param.name);
                         });

TEST_F(PageEndToEnd, AnUnansweredPageShowsEveryFrameThenNotHereTheWaveAndTheCredits) {
  MakeBoard();
  Configure({.emergency = 'N', .frameDelayMs = 10}, 3);
  auto door = site.StartDoor(caller);
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));
  ASSERT_NO_FATAL_FAILURE(AnswerTheWave());
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  caller.ReadToTheEnd();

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
  EXPECT_LT(received.find("[NOTHERE]"), received.find(kWave));
  EXPECT_PRED_FORMAT2(SameRows, kCreditsScreen, caller.Rows());

  EXPECT_TRUE(site.DoorFile("ZOMB.LOG")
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
  auto door = site.StartDoor(caller);
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));
  ASSERT_TRUE(caller.WaitForScreen(QuestionReady)) << "no emergency question";
  caller.Type("\x1B[C\r");  // Right to the second choice, and Enter: no emergency page
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  caller.ReadToTheEnd();
  EXPECT_TRUE(fs::exists(site.Door() / "NOPAGE.DAT"));
  EXPECT_EQ(site.DoorFile("NOPAGE.DAT"), "");
  EXPECT_PRED_FORMAT2(SameRows, kCreditsScreen, caller.Rows());
  EXPECT_TRUE(site.DoorFile("ZOMB.LOG")
                  .ends_with("uSER pAGED oUTSIDE oF pAGING hOURS\r\nuSER dECIDED nOT tO "
                             "eMERGENCY pAGE\r\n"));
}

// ---- the sysop's terminal under tmux ----

class PageTmux : public PageEndToEnd {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    PageEndToEnd::SetUp();
  }

  TmuxSession sysop;
};

// The sysop's picture of what the caller sees during the page: the bar on row 1, the status
// line's help page (the pager's banner) below row 23.
ScreenRows SysopPicture(ScreenRows caller) {
  caller = WithBanner(std::move(caller));
  caller[0] = kBarUtf8;
  return caller;
}

TEST_F(PageTmux, TheSysopSeesTheBarOnRowOneAndTheCallersFrames) {
  MakeBoard();
  Configure({.emergency = 'N', .frameDelayMs = 120}, 3);
  site.StartDoorIn(sysop, {{"NIMB_COM1", caller.DoorSetting()}});
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));

  // While sets 10 to 8 play: every look at the sysop's screen that finds a frame on row 2
  // finds the bar on row 1, and where the caller's screen shows the same frame, the sysop's
  // screen is the caller's with the bar and the status line. The caller's screen is read after
  // the sysop's and may be further on within the frame (the sysop's is drawn at the door's
  // looks), so the two are compared only when the sysop's screen did not change meanwhile.
  std::set<std::string> framesSeen;
  std::set<std::string> framesCompared;
  const bool reachedSet7 = Eventually([&] {
    const ScreenRows shown = sysop.Rows();
    const std::string frame = FrameOn(shown);
    if (frame.starts_with("[S7F")) return true;
    if (frame.empty()) return false;
    framesSeen.insert(frame);
    EXPECT_EQ(shown[0], kBarUtf8) << "with " << frame;
    const ScreenRows callerRows = caller.Rows();
    if (FrameOn(callerRows) == frame && sysop.Rows() == shown) {
      framesCompared.insert(frame);
      EXPECT_PRED_FORMAT2(SameRows, SysopPicture(callerRows), shown);
    }
    return false;
  });
  EXPECT_TRUE(reachedSet7);
  EXPECT_GT(framesSeen.size(), 10u);
  EXPECT_GT(framesCompared.size(), 5u);
  for (const std::string& row : caller.Rows()) {
    EXPECT_EQ(row.find("PRESS C"), std::string::npos) << "the caller's terminal shows the bar";
  }

  // The sysop refuses: NOTNOW, the wave (the caller presses Enter) and the credits.
  sysop.Keys({"n"});
  ASSERT_NO_FATAL_FAILURE(AnswerTheWave());
  EXPECT_EQ(sysop.WaitForExit(), 0);
  caller.ReadToTheEnd();
  EXPECT_NE(site.DoorFile("ZOMB.LOG").find("sYSOP aBORTED pAGE\r\n"), std::string::npos);
  EXPECT_NE(caller.Received().find("[NOTNOW]"), std::string::npos);
  EXPECT_PRED_FORMAT2(SameRows, kCreditsScreen, caller.Rows());
}

// ALT-H during a frame's wait hangs up at once: with frames of 30 seconds the door ends while the
// first frame still shows, the caller's record written back.
TEST_F(PageTmux, AltHDuringAFramesWaitEndsTheDoorAtOnce) {
  MakeBoard();
  Configure({.emergency = 'N', .frameDelayMs = 30000}, 3);
  site.StartDoorIn(sysop, {{"NIMB_COM1", caller.DoorSetting()}});
  ASSERT_NO_FATAL_FAILURE(GiveTheReason("help me"));
  ASSERT_TRUE(sysop.WaitForText(FrameMarker(10, 1), 1));
  sysop.Keys({"M-h"});
  EXPECT_EQ(sysop.WaitForExit(), 0) << "the door waited for the frame";
  caller.ReadToTheEnd();
  EXPECT_EQ(caller.Received().find(FrameMarker(10, 2)), std::string::npos);
  EXPECT_EQ(Record().PageReason.view(), "help me");
  EXPECT_NE(site.BoardFile("RA.LOG").find("Carrier lost."), std::string::npos);
}

// The pager's banner on status page 9 when the record holds page 9 already, as after every
// earlier run on the node.
TEST_F(PageTmux, TheBannerShowsWhenTheRecordHoldsPage9) {
  MakeBoard("JC", 9);
  Configure({}, 3);
  site.StartDoorIn(sysop, {{"NIMB_COM1", caller.DoorSetting()}});
  ASSERT_TRUE(WaitForField(sysop, kPageReasonField));
  EXPECT_PRED_FORMAT2(SameRows, WithBanner(PageMainScreen()), sysop.Rows());
  ASSERT_NO_FATAL_FAILURE(GiveTheReason(""));
  EXPECT_EQ(sysop.WaitForExit(), 0);
}

// The demo's second way: the caller types in a terminal of their own (a tmux pane running
// caller_terminal), which shows the door's CP437 screens in UTF-8.
TEST_F(PageTmux, ACallerTerminalInAPaneCarriesTheWholeCall) {
  const fs::path terminal = fs::path(ZOMBREL_BINARY).parent_path() / "caller_terminal";
  ASSERT_TRUE(fs::exists(terminal)) << terminal;
  MakeBoard();
  Configure({.emergency = 'N', .frameDelayMs = 10}, 3);
  TmuxSession pane;
  const fs::path lineFile = site.Door() / "line";
  pane.Start({terminal.string(), lineFile.string()});
  std::string line;
  ASSERT_TRUE(Eventually([&] {
    line = ReadFile(lineFile);
    return line.ends_with("\n");
  })) << "caller_terminal named no line";
  line.pop_back();

  auto door = site.StartDoor(line);
  // The main screen, then the reason typed in the pane.
  ASSERT_TRUE(WaitForField(pane, kPageReasonField)) << "no reason field in the pane";
  EXPECT_PRED_FORMAT2(SameRows, PageMainScreen(), pane.Rows());
  pane.Type("my pane");
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitForText(kWave));
  pane.Keys({"Enter"});
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  // The pane's last lines: the credits (the square, CP437 0xFE, in UTF-8) on the screen the
  // door cleared, then the terminal's word that the line is closed.
  EXPECT_EQ(pane.WaitForExit(), 0);
  std::vector<std::string> lines = pane.Lines();
  lines.erase(lines.begin(), lines.end() - std::min<std::ptrdiff_t>(3, std::ssize(lines)));
  EXPECT_EQ(lines, (std::vector<std::string>{kCreditsScreen[0], kCreditsScreen[1],
                                             "[the line is closed]"}));
  EXPECT_EQ(Record().PageReason.view(), "my pane");
  EXPECT_TRUE(site.DoorFile("ZOMB.LOG").ends_with("sYSOP wAS pAGED bUT dID nOT rEPLY\r\n"));
}

}  // namespace
}  // namespace nimb::test
