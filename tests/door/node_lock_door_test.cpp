// The node's lock as the door takes it: beside the node's files before anything of the node is
// read, a second door on the node refused with exit code 1 and nothing touched, the node free
// again on every end, and the node handed to a program the door runs. These run a whole door:
// what they check is its start-up, its programs and its shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "board/node_lock.h"
#include "door/door.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// A door's whole run on the simulated platform while another door holds the node's lock.
struct Board {
  const char* name;
  // The board's files and where the node's lock lies (relative to the simulated root).
  std::function<void(SimOs&)> make;
  const char* lockDir;
};

void RemoteAccessBoard(SimOs& os, bool multiLine) {
  TestBoard board;
  board.exitInfo.BaudRate = 19200;
  board.config.MultiLine = multiLine ? 1 : 0;
  board.startDir = multiLine ? "NODE2" : "RA";
  board.WriteTo(os);
}

void Door32Board(SimOs& os) {
  fs::create_directories(os.Root() + "/NODE1");
  fs::create_directories(os.Root() + "/DOOR");
  os.WriteFile("NODE1/DOOR32.SYS",
               "0\r\n0\r\n0\r\nTest BBS\r\n7\r\nJane Caller\r\nJC\r\n50\r\n42\r\n1\r\n3\r\n");
  os.SetProgramPath("C:\\DOOR\\ZOMBREL");
  os.SetHostDir(os.Root() + "/NODE1");
  os.UnsetEnv("RA");
}

const Board kBoards[] = {
    {"OneLineBoard", [](SimOs& os) { RemoteAccessBoard(os, false); }, "RA"},
    {"MultiLineBoard", [](SimOs& os) { RemoteAccessBoard(os, true); }, "NODE2"},
    {"Door32Board", Door32Board, "NODE1"},
};

std::map<std::string, std::string> FilesUnder(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class NodeLockDoorTest : public ::testing::TestWithParam<Board> {};

// The second door says so on the local screen and stderr and ends with 1: no line in any log,
// no file of the node's or the door's made, changed or removed.
TEST_P(NodeLockDoorTest, ASecondDoorOnTheNodeTouchesNothing) {
  SimPlatform sim;
  GetParam().make(sim.os);
  const std::string lockDir = std::string("C:\\") + GetParam().lockDir + "\\";
  NodeLock firstDoor(sim.os);
  ASSERT_EQ(firstDoor.Take(lockDir), NodeLock::Outcome::kHeld);
  const auto before = FilesUnder(sim.os.Root());
  Door door(sim.platform);
  bool started = false;
  const int code = door.Run([&] {
    door.DoorStart();
    started = true;
  });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(started);
  EXPECT_FALSE(door.Caller.ExitInfoLoaded);
  EXPECT_TRUE(FilesUnder(sim.os.Root()) == before) << "a file was touched";
  ASSERT_EQ(sim.os.Diagnostics().size(), 2u);
  EXPECT_EQ(sim.os.Diagnostics()[0], "\u25A0 Another door runs on this node!");
  EXPECT_TRUE(sim.os.Diagnostics()[1].starts_with("NIMBNODE.LCK in " + sim.os.Root() + "/" +
                                                  GetParam().lockDir + ": locked by process 4242"))
      << sim.os.Diagnostics()[1];
  EXPECT_TRUE(firstDoor.Held());
}

// Alone on the node, the door holds it from its start to its end, hands it to a program it runs
// (which may be a door of its own on the node) and takes it back, and leaves no lock behind.
TEST_P(NodeLockDoorTest, TheDoorHoldsTheNodeWhileItRuns) {
  SimPlatform sim;
  GetParam().make(sim.os);
  const std::string lockDir = std::string("C:\\") + GetParam().lockDir + "\\";
  const std::string lockFile = std::string(GetParam().lockDir) + "/NIMBNODE.LCK";
  Door door(sim.platform);
  std::optional<NodeLock::Outcome> duringProgram;
  sim.os.onProgram = [&](const SimOs::ProgramRun&) {
    NodeLock program(sim.os);
    duringProgram = program.Take(lockDir);
  };
  const int code = door.Run([&] {
    door.DoorStart();
    EXPECT_EQ(NodeLock(sim.os).Take(lockDir), NodeLock::Outcome::kHeldElsewhere);
    door.Commands.RunCommand("C:\\DOOR\\OTHER.EXE");
    EXPECT_EQ(NodeLock(sim.os).Take(lockDir), NodeLock::Outcome::kHeldElsewhere)
        << "not taken back after the program";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(duringProgram, NodeLock::Outcome::kHeld) << "the program found the node held";
  EXPECT_FALSE(sim.os.Exists(lockFile)) << "the lock was left behind";
  EXPECT_EQ(NodeLock(sim.os).Take(lockDir), NodeLock::Outcome::kHeld);
}

INSTANTIATE_TEST_SUITE_P(Boards, NodeLockDoorTest, ::testing::ValuesIn(kBoards),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
