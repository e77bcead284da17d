// The caller's record and the drop files: EXITINFO.BBS read and written back byte for byte,
// DORINFO1.DEF's port line, USERON.BBS's node and caller slot.
#include <gtest/gtest.h>

#include "harness/board_rig.h"

namespace nimb::test {
namespace {

class CallerRecordTest : public ::testing::Test, public BoardRig {
 protected:
  // Reads the board as a door does at its start (after `files`, written over it), runs `body`
  // and writes the record back as the door's end does; returns the exit code.
  int RunOnRecord(const std::function<void(BoardRig&)>& body = nullptr,
                  const std::function<void()>& files = {}) {
    // The write-back is inside the run, after `body`, so changes `body` makes to the record reach
    // the file without a call of its own. With no `body` the record goes back as it was read.
    return EndCode([&] {
      ReadBoard(files);
      if (body) body(*this);
      Caller.WriteExitInfo();
    });
  }

  std::string ExitInfoOnDisk() { return sim.os.ReadFile("RA/EXITINFO.BBS"); }
};

TEST_F(CallerRecordTest, WrittenBackUnchangedButForTimeOfCreationAndItsTailKept) {
  board.exitInfoTail = "TAIL BYTES OF A LONGER FILE";
  // Reserved bytes must survive the round trip.
  RecordBytes(board.exitInfo)[100] = 0xAB;
  RecordBytes(board.exitInfo)[2300] = 0xCD;
  const std::string before = Bytes(board.exitInfo) + board.exitInfoTail;
  EXPECT_EQ(RunOnRecord(), 0);
  const std::string after = ExitInfoOnDisk();
  // Checking the size first stops the test there if the tail is lost, before the long byte
  // comparison.
  ASSERT_EQ(after.size(), before.size());
  // The expected file is the board's own record with just the time changed, followed by the tail.
  auto expected = board.exitInfo;
  expected.TimeOfCreation = "14:05";  // the simulated clock starts at 14:05:09
  EXPECT_EQ(after, Bytes(expected) + board.exitInfoTail);
}

TEST_F(CallerRecordTest, ChangedFieldsReachTheFile) {
  RunOnRecord([](BoardRig& d) {
    d.Record().WantsChat = 1;
    d.Record().PageReason = "Need help";
  });
  const auto record = FromBytes<ExitInfoRecord>(ExitInfoOnDisk());
  EXPECT_EQ(record.WantsChat, 1);
  EXPECT_EQ(record.PageReason.view(), "Need help");
}

// The first 600 bytes still hold the user name. The write-back does not keep the short length.
TEST_F(CallerRecordTest, ShortFileLeavesTheRestZeroAndIsWrittenWhole) {
  RunOnRecord(nullptr,
              [&] { sim.os.WriteFile("RA/EXITINFO.BBS", Bytes(board.exitInfo).substr(0, 600)); });
  EXPECT_EQ(Record().UserName.view(), "John Doe");
  // TimeLeftMinutes lay beyond the end: read as 0, which counts as 1.
  EXPECT_EQ(Record().TimeLeftMinutes, 1);
  EXPECT_EQ(ExitInfoOnDisk().size(), sizeof(ExitInfoRecord));
}

// The same floor of 1 as for the short file, here for a 0 stored in a full record.
TEST_F(CallerRecordTest, TimeLeftZeroBecomesOne) {
  board.exitInfo.TimeLeftMinutes = 0;
  RunOnRecord();
  EXPECT_EQ(Record().TimeLeftMinutes, 1);
}

// The write in `body` happens at 14:05:09. The clock then moves on 180000 ms, to 14:08:09, and
// RunOnRecord's closing write must stamp the time anew.
TEST_F(CallerRecordTest, WriteBackTwiceRefreshesTimeOfCreation) {
  RunOnRecord([&](BoardRig& d) {
    d.Caller.WriteExitInfo();
    EXPECT_EQ(FromBytes<ExitInfoRecord>(ExitInfoOnDisk()).TimeOfCreation.view(), "14:05");
    sim.clock.Advance(3 * 60 * 1000);
  });
  EXPECT_EQ(FromBytes<ExitInfoRecord>(ExitInfoOnDisk()).TimeOfCreation.view(), "14:08");
  EXPECT_TRUE(Caller.ExitInfoWrittenBack);
}

TEST_F(CallerRecordTest, ExclusiveAccessIsRefusedWhileTheBoardHoldsTheFile) {
  // Declared outside `body` so that the lock lasts through RunOnRecord's closing write as well; if
  // it were released earlier, that write could put WantsChat on disk as 1.
  OpenResult other;
  RunOnRecord([&](BoardRig& d) {
    // Another program reading with deny-write holds a shared lock for the rest of the run.
    other = sim.os.Open("C:\\RA\\EXITINFO.BBS", FileAccess::Read, ShareMode::DenyWrite,
                        Disposition::OpenExisting);
    ASSERT_TRUE(other);
    d.Record().WantsChat = 1;
    d.Caller.WriteExitInfo();
  });
  EXPECT_EQ(FromBytes<ExitInfoRecord>(ExitInfoOnDisk()).WantsChat, 0);
  EXPECT_EQ(sim.os.Diagnostics().at(0), "Error while opening: C:\\RA\\EXITINFO.BBS (Write)");
}

struct DorInfoCase {
  // Null stands for a board with no DORINFO1.DEF at all.
  const char* text;
  int port;
  bool loaded;
};

class DorInfoTest : public CallerRecordTest, public ::testing::WithParamInterface<DorInfoCase> {};

TEST_P(DorInfoTest, PortFromTheFourthLine) {
  const auto& param = GetParam();
  if (param.text) {
    board.dorInfo = param.text;
  } else {
    board.dorInfo.reset();
  }
  RunOnRecord();
  EXPECT_EQ(Caller.ComPortNumber, param.port);
  EXPECT_EQ(Caller.DorInfoLoaded, param.loaded);
}

// Port 0 comes from COM0, from a fourth line too short to hold a digit and from a missing line, so
// `loaded` is what tells these from a missing file. The COM3 case has bare LF line ends and text
// after the digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, DorInfoTest,
    ::testing::Values(DorInfoCase{"BOARD\r\nSYSOP\r\nX\r\nCOM2\r\n", 2, true},
                      DorInfoCase{"BOARD\r\nSYSOP\r\nX\r\nCOM0\r\n", 0, true},
                      DorInfoCase{"BOARD\nSYSOP\nX\nCOM3 19200 BAUD\n", 3, true},
                      DorInfoCase{"BOARD\r\nSYSOP\r\nX\r\nCO\r\n", 0, true},
                      DorInfoCase{"ONE LINE ONLY\r\n", 0, true}, DorInfoCase{nullptr, 0, false}));

// Slots 0 and 2 match the caller and slot 1 differs in case, so the caller's slot is 2, counted
// from 0, and the node is 5. The loop then checks that the other three entries kept their bytes.
TEST_F(CallerRecordTest, LastMatchingUserOnEntryWinsAndOnlyItsSlotIsRewritten) {
  board.userOn = {TestBoard::UserOnEntry("John Doe", 2), TestBoard::UserOnEntry("john doe", 4),
                  TestBoard::UserOnEntry("John Doe", 5), TestBoard::UserOnEntry("Other", 6)};
  RunOnRecord([](BoardRig& d) {
    EXPECT_EQ(d.NodeNumber(), 5);
    EXPECT_EQ(d.Caller.CallerSlot, 2);
    EXPECT_TRUE(d.Caller.CallerSlotFound);
    d.Record().Handle = "New Handle";
    d.Record().Location = "New City";
    d.Caller.WriteUserOnEntry();
  });
  const std::string file = sim.os.ReadFile("RA/USERON.BBS");
  ASSERT_EQ(file.size(), 4 * sizeof(UserOnRecord));
  for (int slot = 0; slot < 4; ++slot) {
    const auto entry = FromBytes<UserOnRecord>(file.substr(slot * sizeof(UserOnRecord)));
    if (slot == 2) {
      EXPECT_EQ(entry.OnHandle.view(), "New Handle");
      EXPECT_EQ(entry.OnCity.view(), "New City");
      EXPECT_EQ(entry.OnLine, 5);
    } else {
      EXPECT_EQ(Bytes(entry), Bytes(board.userOn[slot])) << "slot " << slot;
    }
  }
}

// With no match the node is 1 and not the entry's 7, and WriteUserOnEntry must leave the file as
// it was.
TEST_F(CallerRecordTest, NameDifferingInCaseIsNotTheCaller) {
  board.userOn = {TestBoard::UserOnEntry("JOHN DOE", 7)};
  RunOnRecord([](BoardRig& d) {
    EXPECT_EQ(d.NodeNumber(), 1);
    EXPECT_FALSE(d.Caller.CallerSlotFound);
    d.Caller.WriteUserOnEntry();
  });
  EXPECT_EQ(sim.os.ReadFile("RA/USERON.BBS"), Bytes(board.userOn[0]));
}

TEST_F(CallerRecordTest, TruncatedUserOnEntryAtTheEndIsIgnored) {
  board.userOn = {TestBoard::UserOnEntry("John Doe", 4)};
  // The cut entry is made for the caller with node 9. As the last match wins, counting it would
  // give 9 in place of 4.
  auto partial = TestBoard::UserOnEntry("John Doe", 9);
  RunOnRecord(nullptr, [&] {
    sim.os.WriteFile("RA/USERON.BBS", Bytes(board.userOn[0]) + Bytes(partial).substr(0, 100));
  });
  EXPECT_EQ(NodeNumber(), 4);
}

TEST_F(CallerRecordTest, MissingUserOnLeavesNodeOne) {
  // WriteUserOnEntry is called with the file gone, and must not create a new one.
  RunOnRecord([](BoardRig& d) { d.Caller.WriteUserOnEntry(); },
              [&] { std::filesystem::remove(sim.os.Root() + "/RA/USERON.BBS"); });
  EXPECT_EQ(NodeNumber(), 1);
  EXPECT_FALSE(sim.os.Exists("RA/USERON.BBS"));
}

}  // namespace
}  // namespace nimb::test
