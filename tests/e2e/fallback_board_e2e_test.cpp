// The built program where it falls back to something the sysop may not have meant: a
// RemoteAccess node whose CONFIG.RA the door did not find runs as a board that gives only a
// drop file, and a drop-file board whose COM port no setting names runs on the default serial
// device. Each says so in one line, on stderr and (for the board's kind) in the system log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/log_lines.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/process.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// A node's directory as a RemoteAccess board leaves it, for a remote caller on COM1.
constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1}
})";

struct Fallback {
  const char* name;
  // Turns the node's directory into what the door then finds.
  std::function<void(DoorSite&)> spoil;
  std::map<std::string, std::string> env;
  // The one line stderr holds ({board} the node's directory); empty: nothing at all.
  const char* said;
};

void PrintTo(const Fallback& c, std::ostream* os) {
  *os << c.name;
}

std::string Placed(std::string text, const DoorSite& site) {
  const std::string marker = "{board}";
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
    text.replace(at, marker.size(), site.Board().string());
    at += site.Board().string().size();
  }
  return text;
}

class FallbackBoardEndToEnd : public ::testing::TestWithParam<Fallback> {};

TEST_P(FallbackBoardEndToEnd, NamesTheBoardTakenAndWhy) {
  const Fallback& c = GetParam();
  DoorSite site;
  site.InstallDoor();
  site.MakeBoard(kBoard);
  c.spoil(site);
  CallerLine caller;
  ProcessOptions options;
  for (const auto& [name, value] : c.env) options.env[name] = value;
  auto door = site.StartDoor(caller, options);
  ASSERT_TRUE(WaitForReasonField(caller)) << "the door did not come up";
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;
  const std::string said = Placed(c.said, site);
  EXPECT_EQ(result.err, said.empty() ? "" : said + "\n");
  // A drop-file board's log is the door's own: it names the file taken, then why.
  const std::vector<std::string> log = LogLines(site.DoorFile("NIMB.LOG"));
  ASSERT_GE(log.size(), said.empty() ? 1u : 2u);
  EXPECT_EQ(log[0],
            "> DD-Mmm HH:MM:SS RA01 Caller from " + site.Board().string() + "/DORINFO1.DEF");
  // A log line holds at most 255 characters of its message.
  if (!said.empty()) {
    EXPECT_EQ(log[1], "> DD-Mmm HH:MM:SS RA01 " + said.substr(0, 255));
  }
  // Nothing goes back into the RemoteAccess files the door did not take as its board's.
  EXPECT_FALSE(fs::exists(site.Board() / "RA.LOG"));
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, FallbackBoardEndToEnd,
    ::testing::Values(
        Fallback{"ConfigRaMissing",
                 [](DoorSite& site) { fs::remove(site.Board() / "CONFIG.RA"); },
                 {},
                 "The door runs as a drop-file board on {board}/DORINFO1.DEF, writing nothing "
                 "back, though EXITINFO.BBS lies beside it: no CONFIG.RA in {board} (the current "
                 "directory) nor in the RA directory (RA is not set)."},
        Fallback{"ConfigRaIsADirectory",
                 [](DoorSite& site) {
                   fs::remove(site.Board() / "CONFIG.RA");
                   fs::create_directory(site.Board() / "CONFIG.RA");
                 },
                 {},
                 "The door runs as a drop-file board on {board}/DORINFO1.DEF, writing nothing "
                 "back, though EXITINFO.BBS lies beside it: no CONFIG.RA in {board} (the current "
                 "directory: a directory, not a file) nor in the RA directory (RA is not set)."},
        // RA names a directory that is not there, and no record lies beside the drop file.
        Fallback{"RaNamesNoDirectory",
                 [](DoorSite& site) {
                   fs::remove(site.Board() / "CONFIG.RA");
                   fs::remove(site.Board() / "EXITINFO.BBS");
                 },
                 {{"RA", "C:\\RA"}},
                 "The door runs as a drop-file board on {board}/DORINFO1.DEF, writing nothing "
                 "back, though RA is set: no CONFIG.RA in {board} (the current directory) nor in "
                 "{board}/RA [C:\\RA] (the RA directory: no such directory)."},
        // No sign of a RemoteAccess node: the drop file alone, as a board of today's leaves it.
        Fallback{"DropFileAlone",
                 [](DoorSite& site) {
                   fs::remove(site.Board() / "CONFIG.RA");
                   fs::remove(site.Board() / "EXITINFO.BBS");
                 },
                 {},
                 ""}),
    [](const auto& test) { return std::string(test.param.name); });

// A board that gives DOOR.SYS for a caller on COM1 and no NIMB_COM1: the door takes the default
// device, /dev/ttyS0, and says so. The caller's pty stands in for that device in a mount
// namespace of the door's own, so the door opens it by the default's name.
TEST(DefaultSerialLineEndToEnd, IsNamedOnStderr) {
  if (!fs::exists("/dev/ttyS0") || RunProcess({"/usr/bin/unshare", "-m", "/bin/true"}).code != 0) {
    GTEST_SKIP() << "no /dev/ttyS0, or no mount namespace to stand a pty in for it";
  }
  DoorSite site;
  site.InstallDoor();
  site.MakeDropFileBoard("--doorsys",
                         R"({"caller": {"name": "Jane Caller", "connection": "serial",
                                        "port": 1}})");
  CallerLine caller;
  ProcessOptions options;
  options.directory = site.Board().string();
  options.env = site.DoorEnvironment();
  options.env["NIMB_CONSOLE"] = "none";
  ChildProcess door(
      {"/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount --bind \"$0\" /dev/ttyS0 && exec \"$1\"",
       caller.DoorSetting(), ZOMBREL_BINARY},
      options);
  ASSERT_TRUE(WaitForReasonField(caller)) << "the door did not come up on the stand-in";
  caller.Type("\r");
  const ProcessResult result = door.Wait();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err,
            "NIMB_COM1 is not set, so COM1 is /dev/ttyS0: the caller's line is that serial port; "
            "a board that joins the caller to the door's standard streams passes --line stdio.\n");
}

}  // namespace
}  // namespace nimb::test
