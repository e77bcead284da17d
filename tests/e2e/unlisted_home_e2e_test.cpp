// The built program on a shared host where the sysop's home can be entered but not listed (mode
// 711) and the board and the door beneath it are readable: run as the board's user, the door
// finds its own files and the board's, whatever letter case the names are asked in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/log_lines.h"
#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/process.h"
#include "harness/unprivileged.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

struct HomeLayout {
  const char* what;
  // The board's own paths in CONFIG.RA, and what drive C: is.
  const char* board;
  bool driveIsTheHome;
};

// The home is the site's own directory; the board is its board/, the door its ZombRel/, which
// is in DOS form only through the door's directory setting (upper-cased on the way).
class UnlistedHomeEndToEnd : public ::testing::TestWithParam<HomeLayout> {
 protected:
  fs::path Home() const { return site.Board().parent_path(); }
  fs::path DoorDir() const { return Home() / "ZombRel"; }

  // The door as the board's user starts it: as root, the unprivileged one (setpriv takes uid
  // and gid 65534 first).
  std::vector<std::string> DoorCommand() const {
    if (!RunningAsRoot()) return {ZOMBREL_BINARY};
    return {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", ZOMBREL_BINARY};
  }

  DoorSite site;
};

TEST_P(UnlistedHomeEndToEnd, TheDoorFindsItsFilesAndTheBoards) {
  const HomeLayout& layout = GetParam();
  if (RunningAsRoot() && !fs::exists(kSetpriv)) GTEST_SKIP() << "no setpriv";
  site.InstallDoor();
  fs::rename(site.Door(), DoorDir());
  site.MakeBoard(std::string(R"({
    "config": )") +
                 layout.board + R"(,
    "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
    "dorinfo": {"ComPort": 1}
  })");
  const std::string recordBefore = site.BoardFile("EXITINFO.BBS");
  GiveToUnprivileged(site.Board());
  GiveToUnprivileged(DoorDir());
  auto home = std::make_unique<UnlistedDirectory>(Home());
  if (!home->Made()) GTEST_SKIP() << "the home's mode cannot be set here";

  CallerLine caller(CallerLine::Kind::TelnetSocket);
  ProcessOptions options;
  options.directory = site.Board().string();
  options.env = {{"NIMB_DRIVE_C", (layout.driveIsTheHome ? Home() : site.Board()).string()},
                 {"NIMB_DOORDIR", DoorDir().string()},
                 {"NIMB_SPEAKER", "off"},
                 {"NIMB_CONSOLE", "none"},
                 {"NIMB_COM1", caller.DoorSetting()}};
  if (layout.driveIsTheHome) options.env["RA"] = "C:\\BOARD";
  ChildProcess door(DoorCommand(), options);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field: DIE_ZOMB.CFG or ZOMBAIN.ANS lost";
  caller.Type("\r");
  const ProcessResult result = door.Wait();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, "");

  EXPECT_NE(ReadFile(DoorDir() / "ZOMB.LOG"), "") << "the pager's log";
  const std::vector<std::string> systemLog = LogLines(site.BoardFile("RA.LOG"));
  ASSERT_FALSE(systemLog.empty());
  EXPECT_EQ(systemLog.front(), SystemLogBanner("01"));
  ExpectRecordWrittenBack(recordBefore, site.BoardFile("EXITINFO.BBS"));
  // Nothing went to a second spelling beside the real directories.
  home.reset();
  std::set<std::string> entries;
  for (const auto& entry : fs::directory_iterator(Home())) {
    entries.insert(entry.path().filename().string());
  }
  EXPECT_EQ(entries, (std::set<std::string>{"board", "ZombRel", "board.json"}));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, UnlistedHomeEndToEnd,
    ::testing::Values(
        // Drive C: is the board: only the door's directory lies in the home unmapped.
        HomeLayout{"DriveOnTheBoard", R"({"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"})",
                   false},
        // Drive C: is the home itself, and CONFIG.RA names the board in capitals, as RA writes.
        HomeLayout{"DriveOnTheHome",
                   R"({"SystemPath": "C:\\BOARD\\", "LogFileName": "C:\\BOARD\\RA.LOG"})", true}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace nimb::test
