// Two doors on one node, through the built program with callers on ptys: the second refuses to
// start while the first runs, touching nothing of the node's or the door's; once the first has
// ended, at its end or killed outright, the next door on the node runs and leaves no lock.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

struct NodeCase {
  const char* name;
  bool dropFileBoard;  // DOOR.SYS alone, else a RemoteAccess board
  bool firstKilled;    // the first door ends by SIGKILL, else at its end
};

class NodeLockEndToEnd : public ::testing::TestWithParam<NodeCase> {
 protected:
  void SetUp() override {
    site.InstallDoor();
    if (GetParam().dropFileBoard) {
      site.MakeDropFileBoard("--doorsys", R"({"caller": {
          "name": "Dora Door", "alias": "DD", "connection": "serial", "port": 1, "node": 2}})");
    } else {
      site.MakeBoard(kRemoteCallerBoard);
    }
  }

  // Every file of the board's directory and the door's own files, with their bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files = site.BoardFiles();
    for (const auto& entry : fs::directory_iterator(site.Door())) {
      if (entry.is_regular_file())
        files["door/" + entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
  }

  DoorSite site;
};

TEST_P(NodeLockEndToEnd, ASecondDoorWaitsForTheFirstToEnd) {
  const NodeCase& c = GetParam();
  const std::string record = site.BoardFile("EXITINFO.BBS");
  CallerLine firstCaller;
  auto first = site.StartDoor(firstCaller);
  ASSERT_TRUE(WaitForReasonField(firstCaller)) << "the first door did not come up";

  const auto before = Files();
  CallerLine secondCaller;
  const ProcessResult second = site.StartDoor(secondCaller)->Wait();
  ASSERT_FALSE(second.timedOut);
  EXPECT_TRUE(second.exited);
  EXPECT_EQ(second.code, 1);
  EXPECT_TRUE(second.err.starts_with("\u25A0 Another door runs on this node!\nNIMBNODE.LCK in " +
                                     site.Board().string() + ": locked by process " +
                                     std::to_string(first->Pid()) +
                                     ", a door that runs on this "
                                     "node"))
      << second.err;
  EXPECT_TRUE(Files() == before) << "the second door touched a file";
  EXPECT_EQ(secondCaller.Received(), "") << "the second door spoke to its caller";
  EXPECT_TRUE(WaitForReasonField(firstCaller)) << "the first door lost its caller's screen";

  if (c.firstKilled) {
    first->Signal(SIGKILL);
    EXPECT_FALSE(first->Wait().exited);
    EXPECT_TRUE(fs::exists(site.Board() / "NIMBNODE.LCK")) << "a killed door leaves its file";
  } else {
    firstCaller.Type("\r");
    const ProcessResult ended = first->Wait();
    EXPECT_EQ(ended.code, 0) << ended.err;
    EXPECT_FALSE(fs::exists(site.Board() / "NIMBNODE.LCK")) << "the lock was left behind";
    if (!c.dropFileBoard) ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  }

  // The node is free: the next door runs, whatever the first left.
  CallerLine nextCaller;
  auto next = site.StartDoor(nextCaller);
  ASSERT_TRUE(WaitForReasonField(nextCaller)) << "the next door did not come up";
  nextCaller.Type("\r");
  const ProcessResult ended = next->Wait();
  EXPECT_EQ(ended.code, 0) << ended.err;
  EXPECT_FALSE(fs::exists(site.Board() / "NIMBNODE.LCK")) << "the lock was left behind";
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodeLockEndToEnd,
                         ::testing::Values(NodeCase{"RemoteAccessFirstEnds", false, false},
                                           NodeCase{"RemoteAccessFirstKilled", false, true},
                                           NodeCase{"DoorSysFirstEnds", true, false},
                                           NodeCase{"DoorSysFirstKilled", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
