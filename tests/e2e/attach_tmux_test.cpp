// The sysop who is elsewhere, in the real programs: a door without a terminal of its own
// (NIMB_CONSOLE=none) and its console socket, the caller on a pty with libvterm, the sysop at a
// tmux pane running `nimbtool attach`. The sysop sees what the local console would show, pages
// and chats with the caller, and every hotkey acts; clients come and go and vanish without
// disturbing the page or leaving anything behind; the door refuses to start on a socket that
// is not safe or taken, and `nimbtool attach DIR` tells what each door is doing.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "console/program_permission.h"
#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/page_frames.h"
#include "harness/tmux_session.h"
#include "nimbtool/console_client.h"
#include "nimbtool/errors.h"
#include "pager/page_fixture.h"
#include "platform/console_wire.h"
#include "support/scan_codes.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;
namespace wire = console_wire;

const std::string kBarUtf8 =
    "  \u25A0         PRESS C TO CHAT, OR ANY OTHER KEY TO ABORT THE PAGE.            \u25A0";

// Our main screen (its marker on row 2) with the empty reason field of PageConfig, as the sysop
// sees it: the status line's help page, the pager's banner, below.
ScreenRows SysopPageMainScreen() {
  ScreenRows rows(23);
  rows[1] = "[ZOMBAIN]";
  rows[19] = "         \u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7";
  return WithBanner(rows);
}

// The frame named on row 2 of a screen ("[S7F3]"), or nothing.
std::string FrameOn(const ScreenRows& rows) {
  if (rows.size() < 2 || !rows[1].starts_with("[S")) return {};
  return rows[1].substr(0, rows[1].find(']') + 1);
}

int DescriptorsOf(pid_t pid) {
  int count = 0;
  std::error_code error;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error)) {
    ++count;
  }
  return count;
}

// The process ids of a process's children.
std::string ChildrenOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::string children;
  std::getline(in, children);
  return children;
}

// Whether the program in the pane has written `line` once it left the door's screen: tmux may
// scroll it into the pane's history when the program ends.
bool Said(TmuxSession& pane, const std::string& line) {
  return Eventually([&] {
    const std::vector<std::string> lines = pane.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  });
}

class AttachTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    site.InstallDoor();
    site.InstallPageScreens();
    site.MakeBoard(R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "ChatTitle": "Sysop's Chat"},
      "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "Location": "Springfield",
                   "BaudRate": 19200, "Attribute1": 8, "StatusLineMode": 1},
      "dorinfo": {"ComPort": 1},
      "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
    })");
    WriteFile(site.Board() / "PAGESTAT.RA", "3\r\n");
    Configure(100);
  }

  void Configure(int frameDelayMs) {
    WriteFile(site.Door() / "DIE_ZOMB.CFG",
              PageConfig({.emergency = 'N', .frameDelayMs = frameDelayMs}));
  }

  fs::path SocketDir() const { return site.Door() / "console"; }
  std::string Socket(int node = 2) const {
    return (SocketDir() / ("node" + std::to_string(node) + ".sock")).string();
  }

  // The door for the caller on `line`, its console at `setting`; the start is over once the
  // caller sees the reason field.
  std::unique_ptr<ChildProcess> StartDoor(CallerLine& line, const std::string& setting) {
    ProcessOptions options;
    options.env["NIMB_CONSOLE_SOCKET"] = setting;
    auto door = site.StartDoor(line, options);
    EXPECT_TRUE(WaitForField(line, kPageReasonField)) << "no reason field";
    return door;
  }
  std::unique_ptr<ChildProcess> StartDoor() {
    return StartDoor(caller, (SocketDir() / "node*N.sock").string());
  }

  void Attach(TmuxSession& pane) { pane.Start({NIMBTOOL_BINARY, "attach", Socket()}); }

  // ALT-J refused at the reason prompt, with NIMB_CONSOLE_PROGRAMS as `programs` (nullptr: not
  // set): `notice` on the status rows, then the field as the caller has it.
  void RefusedShellLeavesTheField(const char* programs, const std::string& notice);

  // `nimbtool attach` on the socket directory, as the sysop runs it.
  std::string Listing() {
    const ProcessResult listed = RunProcess({NIMBTOOL_BINARY, "attach", SocketDir().string()}, {});
    EXPECT_EQ(listed.code, 0) << listed.err;
    return listed.out;
  }

  // A client of the nimbtool's own, in this process.
  std::unique_ptr<nimbtool::ConsoleClient> Client() {
    return std::make_unique<nimbtool::ConsoleClient>(Socket(), getuid(),
                                                     static_cast<int>(kPatience.count()));
  }

  // The caller gives the reason; the page starts.
  void GiveTheReason() {
    caller.Type("help me\r");
    ASSERT_TRUE(caller.WaitForText(FrameMarker(10, 1))) << "no page";
  }

  DoorSite site;
  CallerLine caller;
  TmuxSession sysop;
};

TEST_F(AttachTmux, TheSysopElsewhereSeesThePageAnswersItAndChats) {
  auto door = StartDoor();
  Attach(sysop);
  EXPECT_PRED_FORMAT2(SameRows, SysopPageMainScreen(), sysop.RowsOnceShown(SysopPageMainScreen()));
  ASSERT_NO_FATAL_FAILURE(GiveTheReason());

  // While sets 10 and 9 play: the attached screen is the local console's, the bar on row 1
  // and the status line below; where the caller's screen shows the same frame, it is the
  // caller's with them.
  std::set<std::string> framesSeen;
  std::set<std::string> framesCompared;
  const bool reachedSet8 = Eventually([&] {
    const ScreenRows shown = sysop.Rows();
    const std::string frame = FrameOn(shown);
    if (frame.starts_with("[S8F")) return true;
    if (frame.empty()) return false;
    framesSeen.insert(frame);
    EXPECT_EQ(shown[0], kBarUtf8) << "with " << frame;
    const ScreenRows callerRows = caller.Rows();
    if (FrameOn(callerRows) == frame) {
      framesCompared.insert(frame);
      ScreenRows expected = WithBanner(callerRows);
      expected[0] = kBarUtf8;
      EXPECT_PRED_FORMAT2(SameRows, expected, shown);
    }
    return false;
  });
  EXPECT_TRUE(reachedSet8);
  EXPECT_GT(framesSeen.size(), 8u);
  EXPECT_GT(framesCompared.size(), 3u);

  // C answers the page from the attached console: the split-screen chat, both ways.
  sysop.Keys({"c"});
  ASSERT_TRUE(sysop.WaitForText("Sysop's Chat", 0));
  ASSERT_TRUE(caller.WaitForScreen(
      [](const CallerScreen& screen) { return screen.RowText(11) == "Jane Caller"; }));
  sysop.Type("hello from elsewhere");
  EXPECT_TRUE(caller.WaitForScreen(
      [](const CallerScreen& screen) { return screen.RowText(1) == "hello from elsewhere"; }));
  caller.Type("hi sysop");
  EXPECT_TRUE(sysop.WaitForText("hi sysop", 12));
  EXPECT_EQ(Listing(), "node2.sock  node 2  chatting\n");

  // ESC ends the chat, and the answered page ends the door; the client says so and ends too.
  sysop.Keys({"Escape"});
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(Said(sysop, "The door on node 2 has ended."));
  EXPECT_EQ(sysop.WaitForExit(), 0);
  EXPECT_NE(site.DoorFile("ZOMB.LOG").find("sYSOP cHATTED wiTH uSER\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(Socket())) << "the socket outlived the door";
}

TEST_F(AttachTmux, TheStatusPagesTheShellRefusalAndTheHangUpWorkFromTheClient) {
  auto door = StartDoor();
  Attach(sysop);
  ASSERT_TRUE(sysop.WaitForText("[ZOMBAIN]", 1));
  // F1 to F9 show the status pages on rows 24 and 25; F10 takes the status line away.
  const struct {
    const char* key;
    const char* row24;
    const char* row25;
  } pages[] = {
      {"F1", "Jane Caller of Springfield at 19200 bps", "Security:"},
      {"F2", "Voice#:", "Data #:"},
      {"F3", "UpLoads:", "Flags: (A):"},
      {"F4", "Last Caller:", ""},
      {"F5", "Msgs posted    :", "Netmail credit :"},
      {"F6", "zombrel", ""},
      {"F7", "EMSI information: no EMSI session with this caller", ""},
      {"F9", "                       [───══[vORNAX^sET zOMBREL pAGER v1.2b]══───]",
       "                          [───══[ cODED bY pRAXUS & jUN7 ]══───]"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.key);
    sysop.Keys({page.key});
    const ScreenRows rows = sysop.RowsOnceShown([&](const ScreenRows& shown) {
      return shown.size() == 25 && shown[23].find(page.row24) != std::string::npos &&
             shown[24].starts_with(page.row25);
    });
    EXPECT_NE(rows.at(23).find(page.row24), std::string::npos) << rows.at(23);
    EXPECT_EQ(rows.at(1), "[ZOMBAIN]");
  }
  sysop.Keys({"F10"});
  ScreenRows noStatusLine = SysopPageMainScreen();
  noStatusLine.resize(23);
  EXPECT_PRED_FORMAT2(SameRows, noStatusLine, sysop.RowsOnceShown(noStatusLine));

  // ALT-J: a key from an attached console opens no shell; the attached console shows why, the
  // caller sees nothing of it.
  sysop.Keys({"M-j"});
  EXPECT_TRUE(sysop.WaitForText("A console's key starts no program"));
  EXPECT_EQ(caller.Received().find("program"), std::string::npos);

  // ALT-H hangs up: the door ends long before the caller's time would.
  sysop.Keys({"M-h"});
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(Said(sysop, "The door on node 2 has ended."));
}

// ALT-J refused at the reason prompt: the notice shows on the status rows for a while and goes,
// and the reason field above stays the caller's all along: its dots, the cursor at its start
// and the reason typed into it, on the attached screen as on the caller's.
TEST_F(AttachTmux, ARefusedShellLeavesTheReasonFieldAsTheCallerHasIt) {
  RefusedShellLeavesTheField("1", "No sysop terminal: the shell is not opened.");
}

// The same for the shell a console's key may not start at all.
TEST_F(AttachTmux, AShellRefusedToAConsolesKeyLeavesTheReasonFieldAsTheCallerHasIt) {
  RefusedShellLeavesTheField(nullptr, std::string(nimb::ProgramPermission::kConsoleKeyRefusal));
}

void AttachTmux::RefusedShellLeavesTheField(const char* programs, const std::string& notice) {
  ProcessOptions options;
  options.env["NIMB_CONSOLE_SOCKET"] = (SocketDir() / "node*N.sock").string();
  if (programs) options.env["NIMB_CONSOLE_PROGRAMS"] = programs;
  auto door = site.StartDoor(caller, options);
  ASSERT_TRUE(WaitForField(caller, kPageReasonField)) << "no reason field";
  Attach(sysop);
  const ScreenRows mainScreen = SysopPageMainScreen();
  ASSERT_PRED_FORMAT2(SameRows, mainScreen, sysop.RowsOnceShown(mainScreen));
  sysop.Keys({"M-j"});
  const ScreenRows withNotice = sysop.RowsOnceShown(
      [&](const ScreenRows& rows) { return rows.size() == 25 && rows[23].find(notice) == 0; });
  ASSERT_EQ(withNotice.size(), 25u);
  EXPECT_EQ(withNotice[23].find(notice), 0u) << withNotice[23];
  ScreenRows above = withNotice;
  above.resize(23);
  EXPECT_PRED_FORMAT2(SameRows, Trimmed(caller.Rows(), 23), above);
  EXPECT_EQ(sysop.Cursor(), std::make_pair(kPageReasonField.column - 1, kPageReasonField.row - 1));
  // The notice goes by itself; the status line is back.
  EXPECT_PRED_FORMAT2(SameRows, mainScreen, sysop.RowsOnceShown(mainScreen));
  caller.Type("help");
  ScreenRows typed = mainScreen;
  typed[19] = "         help\u00B7\u00B7\u00B7\u00B7";
  EXPECT_PRED_FORMAT2(SameRows, typed, sysop.RowsOnceShown(typed));
  EXPECT_TRUE(Eventually([&] {
    return sysop.Cursor() ==
           std::make_pair(kPageReasonField.column - 1 + 4, kPageReasonField.row - 1);
  }));
  sysop.Keys({"M-h"});
  EXPECT_EQ(door->Wait().code, 0);
}

// The sysop's command macro (ALT-F1) and the shell (ALT-J) typed at an attached console start
// nothing unless NIMB_CONSOLE_PROGRAMS=1 allows it; the system log says why. Allowed, the macro
// runs, and the shell meets the door's want of a terminal of its own.
TEST_F(AttachTmux, KeysFromAConsoleStartNoProgramUnlessTheSysopAllowsIt) {
  const struct {
    const char* setting;  // nullptr: not set
    bool runs;
  } cases[] = {{nullptr, false}, {"0", false}, {"yes", false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "not set");
    site.MakeBoard(R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG",
                 "SysopMacros": ["/usr/bin/touch MACRO.RAN"]},
      "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200,
                   "Attribute1": 8},
      "dorinfo": {"ComPort": 1},
      "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
    })");
    fs::remove(site.Board() / "RA.LOG");
    CallerLine line;
    ProcessOptions options;
    options.env["NIMB_CONSOLE_SOCKET"] = (SocketDir() / "node*N.sock").string();
    if (c.setting) options.env["NIMB_CONSOLE_PROGRAMS"] = c.setting;
    auto door = site.StartDoor(line, options);
    ASSERT_TRUE(WaitForField(line, kPageReasonField)) << "no reason field";
    auto client = Client();
    ASSERT_TRUE(client->Send(wire::EncodeKeys({{kScanAltF1, true, false}})));
    const std::string refusedCommand = "Command not run: the key came from an attached console.";
    const std::string refusedShell = "Shell not run: the key came from an attached console.";
    if (c.runs) {
      EXPECT_TRUE(Eventually([&] { return fs::exists(site.Board() / "MACRO.RAN"); }))
          << "the allowed macro did not run";
    } else {
      EXPECT_TRUE(Eventually([&] {
        return site.BoardFile("RA.LOG").find(refusedCommand) != std::string::npos;
      })) << site.BoardFile("RA.LOG");
    }
    ASSERT_TRUE(client->Send(wire::EncodeKeys({{kScanAltJ, true, false}})));
    if (!c.runs) {
      EXPECT_TRUE(Eventually([&] {
        return site.BoardFile("RA.LOG").find(refusedShell) != std::string::npos;
      })) << site.BoardFile("RA.LOG");
    }
    ASSERT_TRUE(client->Send(wire::EncodeKeys({{kScanAltH, true, false}})));
    const ProcessResult result = door->Wait();
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(fs::exists(site.Board() / "MACRO.RAN"), c.runs);
    EXPECT_EQ(fs::exists(site.Door() / "MACRO.RAN"), false);
    const std::string log = site.BoardFile("RA.LOG");
    EXPECT_EQ(log.find(refusedShell) != std::string::npos, !c.runs) << log;
    fs::remove(site.Board() / "MACRO.RAN");
  }
}

// Beside the screen the door tells a console who the caller is, the page's kind, start and
// reason, and every switch of its speaker: one tone of ToneHz for each stored frame, each ended,
// none in the final set; the page's end is told too.
TEST_F(AttachTmux, AConsoleIsToldTheCallerThePageAndEveryTone) {
  Configure(10);
  auto door = StartDoor();
  auto client = Client();
  ASSERT_NO_FATAL_FAILURE(GiveTheReason());
  std::optional<wire::CallerInfo> callerInfo;
  std::vector<wire::PageInfo> pages;
  std::vector<unsigned> tones;
  const test::Deadline deadline(std::chrono::seconds(60));
  while (!deadline.Passed() && (pages.empty() || pages.back().kind != wire::PageKind::Over)) {
    pollfd ready{client->Descriptor(), POLLIN, 0};
    poll(&ready, 1, deadline.MillisecondsLeft());
    ASSERT_TRUE(client->Receive()) << "the door closed the console";
    while (auto message = client->Next()) {
      if (message->type == wire::Type::Caller) callerInfo = wire::ReadCaller(message->payload);
      if (message->type == wire::Type::Page) pages.push_back(*wire::ReadPage(message->payload));
      if (message->type == wire::Type::Tone) tones.push_back(*wire::ReadTone(message->payload));
    }
  }
  ASSERT_TRUE(caller.WaitForText(kWave));
  caller.Type("\r");
  EXPECT_EQ(door->Wait().code, 0);

  ASSERT_TRUE(callerInfo);
  EXPECT_EQ(callerInfo->name, "Jane Caller");
  EXPECT_GT(callerInfo->minutesLeft, 0);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].kind, wire::PageKind::Normal);
  EXPECT_EQ(pages[0].reason, "help me");
  EXPECT_GE(pages[0].started.month, 1);
  EXPECT_LE(pages[0].started.month, 12);
  EXPECT_EQ(pages[1].kind, wire::PageKind::Over);
  const auto ons = std::count_if(tones.begin(), tones.end(), [](unsigned hz) { return hz != 0; });
  EXPECT_EQ(ons, test::kPageStoredFrames);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    ASSERT_EQ(tones[i], i % 2 == 0 ? 800u : 0u) << "tone " << i << " of " << tones.size();
  }
}

// ALT-H from the attached console during a frame's wait hangs up at once: with frames of 30
// seconds the door ends while the first frame still shows.
TEST_F(AttachTmux, AltHDuringAFramesWaitEndsTheDoorAtOnce) {
  Configure(30000);
  auto door = StartDoor();
  Attach(sysop);
  ASSERT_TRUE(sysop.WaitForText("[ZOMBAIN]", 1));
  ASSERT_NO_FATAL_FAILURE(GiveTheReason());
  ASSERT_TRUE(sysop.WaitForText(FrameMarker(10, 1), 1));
  sysop.Keys({"M-h"});
  const ProcessResult result = door->Wait();
  EXPECT_FALSE(result.timedOut) << "the door waited for the frame";
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(Said(sysop, "The door on node 2 has ended."));
  EXPECT_EQ(caller.Received().find(FrameMarker(10, 2)), std::string::npos);
}

TEST_F(AttachTmux, AClientThatVanishesMidPageLeavesThePageRunning) {
  Configure(40);
  auto door = StartDoor();
  Attach(sysop);
  ASSERT_TRUE(sysop.WaitForText("[ZOMBAIN]", 1));
  ASSERT_NO_FATAL_FAILURE(GiveTheReason());
  ASSERT_TRUE(sysop.WaitForText(FrameMarker(10, 3), 1));
  // The client dies without a word: its socket closes under the door.
  const pid_t shell = std::stoi(sysop.Query("#{pane_pid}"));
  std::string client;
  ASSERT_TRUE(Eventually([&] { return !(client = ChildrenOf(shell)).empty(); }));
  ASSERT_EQ(kill(std::stoi(client), SIGKILL), 0);
  EXPECT_NE(sysop.WaitForExit(), 0);

  // The page goes on to its end: to the last stored frame, NOTHERE, the wave.
  ASSERT_TRUE(caller.WaitForText(FrameMarker(1, 11))) << "the page stopped";
  ASSERT_TRUE(caller.WaitForText("[NOTHERE]"));
  // Another sysop attaches and is told the page went unanswered.
  EXPECT_EQ(Client()->Welcome().activity, "page unanswered");
  ASSERT_TRUE(caller.WaitForText(kWave));
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(site.DoorFile("ZOMB.LOG").find("sYSOP wAS pAGED bUT dID nOT rEPLY\r\n"),
            std::string::npos);
}

TEST_F(AttachTmux, TwentyAttachAndDetachCyclesDuringAPageLeaveNothingBehind) {
  Configure(300);  // a page of about 40 seconds
  auto door = StartDoor();
  ASSERT_NO_FATAL_FAILURE(GiveTheReason());
  const pid_t pid = door->Pid();
  const int before = DescriptorsOf(pid);
  ASSERT_GT(before, 0);
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    auto client = Client();
    EXPECT_EQ(client->Welcome().node, 2);
    EXPECT_EQ(client->Welcome().activity, "paging (normal)");
    // Half of them go at once, half once they have had a frame of the animation.
    if (cycle % 2 == 0) continue;
    bool framed = false;
    const Deadline deadline;
    while (!framed && !deadline.Passed()) {
      pollfd ready{client->Descriptor(), POLLIN, 0};
      poll(&ready, 1, deadline.MillisecondsLeft());
      ASSERT_TRUE(client->Receive());
      while (auto message = client->Next()) framed |= message->type == wire::Type::Changes;
    }
    EXPECT_TRUE(framed);
  }
  // Also twice through the real client in a pane, detached with its key.
  for (int pane = 0; pane < 2; ++pane) {
    TmuxSession attached;
    Attach(attached);
    ASSERT_TRUE(attached.WaitForText(kBarUtf8, 0));
    attached.Keys({"C-]"});
    EXPECT_TRUE(Said(attached, "Detached from node 2."));
    EXPECT_EQ(attached.WaitForExit(), 0);
  }
  EXPECT_TRUE(Eventually([&] { return DescriptorsOf(pid) == before; }))
      << DescriptorsOf(pid) << " descriptors, " << before << " before";
  EXPECT_EQ(ChildrenOf(pid), "");
  // The detach key never reached the door: the page runs on, unanswered and not refused.
  EXPECT_TRUE(caller.WaitForText(FrameMarker(9, 1)));
  EXPECT_EQ(site.DoorFile("ZOMB.LOG").find("aBORTED"), std::string::npos);
  door->Signal(SIGTERM);
  door->Wait();
}

TEST_F(AttachTmux, TheDirectoryListsEachDoorWithWhatItDoes) {
  auto door = StartDoor();
  // Beside the door's socket: one a killed door left, and a file that is no socket.
  const std::string stale = Socket(5);
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  WriteFile(SocketDir() / "notes.txt", "not a door");
  const std::string staleLine =
      "node5.sock  does not answer: no door listens there (one that ended may have left it).\n";
  EXPECT_EQ(Listing(), "node2.sock  node 2  waiting for a reason\n" + staleLine);
  ASSERT_NO_FATAL_FAILURE(GiveTheReason());
  EXPECT_EQ(Listing(), "node2.sock  node 2  paging (normal)\n" + staleLine);
  door->Signal(SIGTERM);
  EXPECT_EQ(door->Wait().code, 0);
  EXPECT_EQ(Listing(), staleLine);
}

TEST_F(AttachTmux, AClientOfAnotherVersionIsRefusedByTheDoor) {
  auto door = StartDoor();
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Socket().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string hello = wire::EncodeHello(2);
  ASSERT_EQ(write(fd, hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
  wire::MessageReader reader;
  std::optional<wire::Message> answer;
  char bytes[512];
  for (ssize_t got = 0; !answer && (got = read(fd, bytes, sizeof bytes)) > 0;) {
    reader.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
    answer = reader.Next();
  }
  close(fd);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->type, wire::Type::Refusal);
  EXPECT_EQ(wire::ReadRefusal(answer->payload)->reason,
            "The door speaks version 1 of the console's wire format and the client version 2: "
            "attach with the nimbtool that came with the door.");
  // The door goes on.
  EXPECT_EQ(Client()->Welcome().activity, "waiting for a reason");
  door->Signal(SIGTERM);
  door->Wait();
}

TEST_F(AttachTmux, AConsoleThatIsNotSafeOrTakenStopsTheStart) {
  fs::create_directories(site.Door() / "open");
  chmod((site.Door() / "open").c_str(), 0755);
  const struct {
    const char* what;
    std::string setting;
    std::string because;
  } cases[] = {
      {"a directory others may enter", (site.Door() / "open" / "n*N").string(),
       "The sysop console's directory " + (site.Door() / "open").string() +
           " may be entered by others (mode 0755)"},
      {"a path too long", (site.Door() / std::string(100, 'x') / "n*N").string(),
       "bytes long; a socket's path holds at most 107"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CallerLine line;
    ProcessOptions options;
    options.env["NIMB_CONSOLE_SOCKET"] = c.setting;
    const ProcessResult result = site.StartDoor(line, options)->Wait();
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("\u25A0 Error opening the sysop console!\n"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(c.because), std::string::npos) << result.err;
    EXPECT_NE(site.BoardFile("RA.LOG").find(c.because), std::string::npos);
    EXPECT_EQ(line.Received().find("[ZOMBAIN]"), std::string::npos) << "the door went on";
  }

  // A second door for the same node: the node's lock stops it before it looks at the socket,
  // and the first keeps its socket.
  auto first = StartDoor();
  CallerLine second;
  ProcessOptions options;
  options.env["NIMB_CONSOLE_SOCKET"] = (SocketDir() / "node*N.sock").string();
  const ProcessResult result = site.StartDoor(second, options)->Wait();
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("\u25A0 Another door runs on this node!\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(Client()->Welcome().activity, "waiting for a reason");

  // A door killed outright leaves its socket; the next door on the node takes it over.
  first->Signal(SIGKILL);
  first->Wait();
  ASSERT_TRUE(fs::exists(Socket()));
  CallerLine next;
  auto door = StartDoor(next, (SocketDir() / "node*N.sock").string());
  EXPECT_EQ(Client()->Welcome().activity, "waiting for a reason");
  door->Signal(SIGTERM);
  door->Wait();
}

}  // namespace
}  // namespace nimb::test
