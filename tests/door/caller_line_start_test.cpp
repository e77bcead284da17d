// The caller's line at the door's start and end: the port from the drop file, none for a local
// caller or a record without a name, a driver that does not answer (the start fails and says
// why), and the line drained and released by the shut-down. These run a whole door: what they
// check is its start-up and shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/remote_door.h"
#include "terminal/caller_line.h"

namespace nimb::test {
namespace {

class CommPortStartTest : public ::testing::Test, public RemoteDoorTest {};

TEST_F(CommPortStartTest, DropFilePortGivesTheIndex) {
  board.dorInfo = "B\r\nS\r\nN\r\nCOM2\r\n";
  RunDoor([](Door& d) { EXPECT_TRUE(d.Port.HasPort()); });
  EXPECT_EQ(sim.line.initPort, 1);
  EXPECT_EQ(sim.line.calls.back(), "deinit");
}

TEST_F(CommPortStartTest, LocalCallerOpensNoPort) {
  board.exitInfo.BaudRate = 0;
  RunDoor([](Door& d) { EXPECT_FALSE(d.Port.HasPort()); });
  EXPECT_TRUE(sim.line.calls.empty());
}

TEST_F(CommPortStartTest, RemoteCallerWithoutANameOpensNoPort) {
  board.exitInfo.UserName = "";
  RunDoor([](Door& d) { EXPECT_FALSE(d.Port.HasPort()); });
  EXPECT_TRUE(sim.line.calls.empty());
}

// The driver's message stays as it is; the line after it says why, on stderr and in the
// board's system log: the driver's own account, or the drop file's when it names no port. The
// start has failed: the board hears so, and its record stays as it wrote it.
TEST_F(CommPortStartTest, DriverThatDoesNotAnswerEndsTheDoorAndSaysWhy) {
  const std::string because = "NIMB_COM1=fd:abc: not a descriptor number; fd:N takes ...";
  const struct {
    const char* what;
    std::optional<std::string> dorInfo;
    std::string driverSays;
    std::string line;
  } cases[] = {
      {"the driver's account", "B\r\nS\r\nN\r\nCOM1\r\n", because, because},
      {"a driver that cannot tell", "B\r\nS\r\nN\r\nCOM1\r\n", "",
       "the caller's line did not open"},
      {"COM0 in the drop file", "B\r\nS\r\nN\r\nCOM0\r\n", because,
       "DORINFO1.DEF in " + sim.os.Root() +
           "/RA names no COM port on its line 4 (COM0, or nothing); a remote caller's port goes "
           "there (COM1)"},
      {"a short line 4", "B\r\nS\r\nN\r\nCO\r\n", because,
       "DORINFO1.DEF in " + sim.os.Root() + "/RA names no COM port"},
      {"no drop file", std::nullopt, because,
       "no DORINFO1.DEF in " + sim.os.Root() +
           "/RA, so no COM port is known; the board writes it for a remote caller, its line 4 "
           "naming the port (COM1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(sim.os.Root() + "/RA/RA.LOG");
    std::filesystem::remove(sim.os.Root() + "/RA/DORINFO1.DEF");
    board.dorInfo = c.dorInfo;
    sim.line.initAnswer = 0;
    sim.line.initFailure = c.driverSays;
    const std::size_t before = sim.os.Diagnostics().size();
    bool ran = false;
    const int code = RunDoor([&](Door&) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(code, kExitStartFailed);
    const std::vector<std::string> messages(sim.os.Diagnostics().begin() + before,
                                            sim.os.Diagnostics().end());
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Unable to initialize fossil driver!!");
    EXPECT_TRUE(messages[1].starts_with(c.line)) << messages[1];
    EXPECT_EQ(messages[2], "\a\a\a");
    const std::string log = sim.os.ReadFile("RA/RA.LOG");
    EXPECT_NE(log.find(messages[1] + "\r\n"), std::string::npos) << log;
    EXPECT_TRUE(sim.line.sent.empty());
    // No record goes back: the board's time of creation is still in it, not the door's.
    EXPECT_EQ(FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS")).TimeOfCreation.view(),
              "10:00");
  }
}

// Before the board's configuration is known there is no system log to tell: stderr only.
TEST_F(CommPortStartTest, WithoutTheBoardsConfigurationTheReasonGoesToStderrOnly) {
  board.WriteTo(sim.os);
  sim.line.initAnswer = 0;
  sim.line.initFailure = "NIMB_COM1=/dev/none: no such device; ...";
  door = std::make_unique<Door>(sim.platform);
  door->Run([&] {
    door->Bbs.Reset();
    door->Caller.Record.UserName = "Remote Caller";
    door->Caller.ComPortNumber = 1;
    OpenCallerLine({door->Port, door->Caller, door->Bbs, sim.clock, sim.os, door->Out, door->Log},
                   LineOpening::kAtStart);
  });
  const auto& messages = sim.os.Diagnostics();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], "NIMB_COM1=/dev/none: no such device; ...");
  EXPECT_FALSE(sim.os.Exists("DOOR/NIMB.LOG"));
  EXPECT_EQ(sim.os.ReadFile("RA/RA.LOG").find("no such device"), std::string::npos);
}

TEST_F(CommPortStartTest, ShutDownDrainsAndReleasesTheLine) {
  RunDoor([](Door& d) { d.Out.Write("bye"); });
  EXPECT_EQ(sim.line.sent, "bye");
  EXPECT_EQ(sim.line.calls.back(), "deinit");
}

}  // namespace
}  // namespace nimb::test
