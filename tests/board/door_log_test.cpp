// The door log: the board's line formats, the node in the path, creation, and silence on
// failure.
#include <gtest/gtest.h>

#include "harness/board_rig.h"

namespace nimb::test {
namespace {

class DoorLogTest : public ::testing::Test, public BoardRig {
 protected:
  void SetUp() override { board.WriteTo(sim.os); }

  // The board read as a door reads it at its start: the log's place and the node are known.
  BoardRig& Started() {
    ReadBoard();
    started = true;
    return *this;
  }

  bool started = false;
};

struct LineCase {
  std::uint8_t node;
  bool shortFormat;
  const char* message;
  const char* expected;
};

class DoorLogFormatTest : public DoorLogTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DoorLogFormatTest, LineFormat) {
  const auto& param = GetParam();
  board.config.ShortLogFormat = param.shortFormat ? 1 : 0;
  board.userOn = {TestBoard::UserOnEntry("John Doe", param.node)};
  BoardRig& d = Started();
  ASSERT_TRUE(started);
  std::filesystem::remove(sim.os.Root() + "/RA/RA.LOG");
  d.WriteDoorLog(param.message);
  EXPECT_EQ(sim.os.ReadFile("RA/RA.LOG"), std::string(param.expected) + "\r\n");
}

// The node is padded to two digits and never cut: 5 gives RA05 and 123 gives RA123. The short
// format drops both date and node and puts two spaces before the message. An empty message keeps
// the blanks that precede it.
INSTANTIATE_TEST_SUITE_P(
    Formats, DoorLogFormatTest,
    ::testing::Values(LineCase{1, false, "Carrier lost.", "> 21-Dec 14:05:09 RA01 Carrier lost."},
                      LineCase{1, true, "Carrier lost.", "> 14:05:09  Carrier lost."},
                      LineCase{5, false, "x", "> 21-Dec 14:05:09 RA05 x"},
                      LineCase{123, false, "x", "> 21-Dec 14:05:09 RA123 x"},
                      LineCase{7, false, "", "> 21-Dec 14:05:09 RA07 "},
                      LineCase{7, true, "", "> 14:05:09  "}));

TEST_F(DoorLogTest, FirstWriteCreatesTheFileWithOneLineAndLaterOnesAppend) {
  BoardRig& d = Started();
  std::filesystem::remove(sim.os.Root() + "/RA/RA.LOG");
  d.WriteDoorLog("one");
  EXPECT_EQ(sim.os.ReadFile("RA/RA.LOG"), "> 21-Dec 14:05:09 RA03 one\r\n");
  sim.clock.Advance(1000);
  d.WriteDoorLog("two");
  EXPECT_EQ(sim.os.ReadFile("RA/RA.LOG"),
            "> 21-Dec 14:05:09 RA03 one\r\n> 21-Dec 14:05:10 RA03 two\r\n");
}

TEST_F(DoorLogTest, MessageOf255CharactersIsWrittenWhole) {
  BoardRig& d = Started();
  std::filesystem::remove(sim.os.Root() + "/RA/RA.LOG");
  const std::string message(255, 'm');
  d.WriteDoorLog(message);
  const std::string line = sim.os.ReadFile("RA/RA.LOG");
  EXPECT_EQ(line.size(), 23 + 255 + 2);
  EXPECT_EQ(line.substr(23, 255), message);
}

// The path keeps the configuration's spelling: a new log takes the name as the board spells
// it, in the existing directory of that name.
TEST_F(DoorLogTest, NodeReplacesTheFirstStarN) {
  board.config.LogFileName = "c:\\ra\\node*n.log";
  BoardRig& d = Started();
  d.WriteDoorLog("hello");
  EXPECT_EQ(d.Log.LogPath(), "c:\\ra\\node3.log");
  EXPECT_EQ(sim.os.ReadFile("RA/node3.log"), "> 21-Dec 14:05:09 RA03 hello\r\n");

  d.Bbs.Config.LogFileName = "c:\\ra\\*n\\log*n.txt";
  EXPECT_EQ(d.Log.LogPath(), "c:\\ra\\3\\log*n.txt");
}

TEST_F(DoorLogTest, EmptyLogNameFallsBackToTheDoorDirectory) {
  board.config.LogFileName = "";
  BoardRig& d = Started();
  d.WriteDoorLog("hello");
  EXPECT_EQ(d.Log.LogPath(), "C:\\DOOR\\NIMB.LOG");
  EXPECT_EQ(sim.os.ReadFile("DOOR/NIMB.LOG"), "> 21-Dec 14:05:09 RA03 hello\r\n");
}

TEST_F(DoorLogTest, UnreachableLogIsSilent) {
  board.config.LogFileName = "Q:\\NOWHERE\\RA.LOG";
  BoardRig& d = Started();
  d.WriteDoorLog("lost");
  EXPECT_TRUE(sim.os.Diagnostics().empty());
}

TEST_F(DoorLogTest, MonthNameIsCutToThreeLetters) {
  BoardRig& d = Started();
  // The date field is the first six characters of the DD-Mon-YY date.
  const std::string line = d.Log.FormatLine("m");
  EXPECT_EQ(line.substr(0, 9), "> 21-Dec ");
}

}  // namespace
}  // namespace nimb::test
