// The built program on boards of today's kind, made by nimbtool mkboard --doorsys and --dorinfo:
// no CONFIG.RA, no EXITINFO.BBS. A remote caller on a pty pages from the reason to the sign-off,
// the sysop's status line shows the caller the drop file names, and nothing is written back but
// the door's logs.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/page_frames.h"
#include "harness/tmux_session.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRemoteCaller = R"({"caller": {
    "name": "Dora Door", "alias": "DD", "location": "Boise", "security": 42, "minutes": 37,
    "connection": "serial", "port": 1, "node": 2}})";

TEST(DropFileBoardEndToEnd, ADoorSysCallerPagesAndNothingGoesBack) {
  DoorSite site;
  site.InstallDoor();
  site.MakeDropFileBoard("--doorsys", kRemoteCaller);
  // Our quick frames, so the unanswered page is soon over.
  WriteFile(site.Door() / "DIE_ZOMB.CFG", PageConfig({.frameDelayMs = 5}));
  site.InstallPageScreens();
  const std::string dropFile = site.BoardFile("DOOR.SYS");
  CallerLine caller;
  auto door = site.StartDoor(caller);
  ASSERT_TRUE(WaitForField(caller, {10, 20, 8, U'\u00B7'})) << "the door did not come up";
  caller.Type("help me\r");
  // The sysop is not there: the page runs out, NOTHERE, then the emergency offer, declined.
  ASSERT_TRUE(caller.WaitForText(kQuestion, Deadline(std::chrono::seconds(60))))
      << "no emergency offer";
  caller.Type("\x1B[C\r");
  const ProcessResult result = door->Wait(Deadline(std::chrono::seconds(60)));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;

  EXPECT_EQ(site.BoardFile("DOOR.SYS"), dropFile);
  EXPECT_FALSE(fs::exists(site.Board() / "EXITINFO.BBS"));
  EXPECT_FALSE(fs::exists(site.Board() / "CONFIG.RA"));
  const std::string zombLog = site.DoorFile("ZOMB.LOG");
  EXPECT_NE(zombLog.find("Dora Door (DD )\r\nREASON ENTERED FOR CHAT: help me\r\n"),
            std::string::npos)
      << zombLog;
  // The board learns the outcome from the system log: NIMB.LOG in the door's directory.
  const std::string systemLog = site.DoorFile("NIMB.LOG");
  for (const std::string& line :
       {"RA02 Caller from " + (site.Board() / "DOOR.SYS").string() + "\r\n",
        std::string("RA02 rEASON eNTERED fOR cHAT: help me\r\n"),
        std::string("RA02 Page normal ended: unanswered\r\n")}) {
    EXPECT_NE(systemLog.find(line), std::string::npos) << line << "\n" << systemLog;
  }
}

// F1's page names the caller of the drop file on the sysop's screen: "NAME of LOCATION at RATE
// bps", where a drop file without a location (DOOR32.SYS has none) leaves out the " of ".
TEST(DropFileBoardEndToEnd, TheStatusLineShowsTheCallerTheDropFileNames) {
  NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
  const struct {
    const char* kind;
    const char* caller;
    const char* connection;  // the start of row 24
  } cases[] = {
      {"--dorinfo",
       R"({"caller": {"name": "Bob Brown", "location": "Ogden", "security": 77, "minutes": 41}})",
       "Bob Brown of Ogden at 0 bps"},
      {"--door32",
       R"({"caller": {"name": "Bob Brown", "security": 77, "minutes": 41, "baud": 38400}})",
       "Bob Brown at "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    DoorSite site;
    site.InstallDoor();
    site.MakeDropFileBoard(c.kind, c.caller);
    TmuxSession sysop;
    site.StartDoorIn(sysop);
    ASSERT_TRUE(WaitForReasonField(sysop)) << "no reason field";
    // The pager shows its banner; F1 is the page of the caller's details.
    sysop.Keys({"F1"});
    const ScreenRows rows = sysop.RowsOnceShown([](const ScreenRows& shown) {
      return shown.size() >= 25 && shown[23].find("Bob Brown") != std::string::npos;
    });
    ASSERT_GE(rows.size(), 25u);
    const std::string status = rows[23] + "\n" + rows[24];
    EXPECT_TRUE(rows[23].starts_with(c.connection)) << status;
    EXPECT_EQ(rows[23].find(" of  "), std::string::npos) << status;
    EXPECT_NE(status.find("77"), std::string::npos) << status;
    EXPECT_NE(status.find("41"), std::string::npos) << status;
    sysop.Keys({"Enter"});
    EXPECT_EQ(sysop.WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(site.Board() / "EXITINFO.BBS"));
  }
}

// A key of nimb.toml the door does not know stops the start, and the message names the key the
// sysop most likely meant.
TEST(DropFileBoardEndToEnd, AMisspeltSettingNamesTheNearestKey) {
  DoorSite site;
  site.InstallDoor();
  site.MakeDropFileBoard("--doorsys", kRemoteCaller);
  WriteFile(site.Door() / "nimb.toml", "[paging]\nmonady = \"18:00-23:00\"\n");
  CallerLine caller;
  const ProcessResult result = site.StartDoor(caller)->Wait();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find((site.Door() / "nimb.toml").string() +
                            " line 2: paging.monady is not a key of the door's settings; did "
                            "you mean paging.monday?"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace nimb::test
