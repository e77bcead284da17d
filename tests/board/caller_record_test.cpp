// The caller's record and the drop files: EXITINFO.BBS read and written back byte for byte,
// DORINFO1.DEF's port line, USERON.BBS's node and caller slot.
#include <gtest/gtest.h>

#include "door/door.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::test {
namespace {

class CallerRecordTest : public ::testing::Test {
 protected:
  // Starts the door on the board, runs `body`, ends; returns the exit code.
  int Run(const std::function<void(Door&)>& body = nullptr) {
    board.WriteTo(sim.os);
    door = std::make_unique<Door>(sim.platform);
    return door->Run([&] {
      door->DoorStart();
      if (body) body(*door);
    });
  }

  std::string ExitInfoOnDisk() { return sim.os.ReadFile("RA/EXITINFO.BBS"); }

  SimPlatform sim;
  TestBoard board;
  std::unique_ptr<Door> door;
};

TEST_F(CallerRecordTest, WrittenBackUnchangedButForTimeOfCreationAndItsTailKept) {
  board.exitInfoTail = "TAIL BYTES OF A LONGER FILE";
  // Reserved bytes must survive the round trip.
  RecordBytes(board.exitInfo)[100] = 0xAB;
  RecordBytes(board.exitInfo)[2300] = 0xCD;
  const std::string before = Bytes(board.exitInfo) + board.exitInfoTail;
  EXPECT_EQ(Run(), 0);
  const std::string after = ExitInfoOnDisk();
  ASSERT_EQ(after.size(), before.size());
  auto expected = board.exitInfo;
  expected.TimeOfCreation = "14:05";  // the simulated clock starts at 14:05:09
  EXPECT_EQ(after, Bytes(expected) + board.exitInfoTail);
}

TEST_F(CallerRecordTest, ChangedFieldsReachTheFile) {
  Run([](Door& d) {
    d.Record().WantsChat = 1;
    d.Record().PageReason = "Need help";
  });
  const auto record = FromBytes<ExitInfoRecord>(ExitInfoOnDisk());
  EXPECT_EQ(record.WantsChat, 1);
  EXPECT_EQ(record.PageReason.view(), "Need help");
}

TEST_F(CallerRecordTest, ShortFileLeavesTheRestZeroAndIsWrittenWhole) {
  board.WriteTo(sim.os);
  sim.os.WriteFile("RA/EXITINFO.BBS", Bytes(board.exitInfo).substr(0, 600));
  door = std::make_unique<Door>(sim.platform);
  door->Run([&] { door->DoorStart(); });
  EXPECT_EQ(door->Record().UserName.view(), "John Doe");
  // TimeLeftMinutes lay beyond the end: read as 0, which counts as 1.
  EXPECT_EQ(door->Record().TimeLeftMinutes, 1);
  EXPECT_EQ(ExitInfoOnDisk().size(), sizeof(ExitInfoRecord));
}

TEST_F(CallerRecordTest, TimeLeftZeroBecomesOne) {
  board.exitInfo.TimeLeftMinutes = 0;
  Run();
  EXPECT_EQ(door->Record().TimeLeftMinutes, 1);
}

TEST_F(CallerRecordTest, WriteBackTwiceRefreshesTimeOfCreation) {
  Run([&](Door& d) {
    d.Caller.WriteExitInfo();
    EXPECT_EQ(FromBytes<ExitInfoRecord>(ExitInfoOnDisk()).TimeOfCreation.view(), "14:05");
    sim.clock.Advance(3 * 60 * 1000);
  });
  EXPECT_EQ(FromBytes<ExitInfoRecord>(ExitInfoOnDisk()).TimeOfCreation.view(), "14:08");
  EXPECT_TRUE(door->Caller.ExitInfoWrittenBack);
}

TEST_F(CallerRecordTest, LockedExitInfoGivesTheWriteMessages) {
  const int code = Run([&](Door&) {
    sim.os.beforeFileOperation = [](std::string_view path) {
      return path.find("EXITINFO") != std::string_view::npos ? kDosAccessDenied : 0;
    };
  });
  // A run-time failure with the open's DOS error, not the 0 of a normal end.
  EXPECT_EQ(code, kDosAccessDenied);
  // On the sysop's screen and to the sysop's log reader; the line has been let go.
  auto row = [&](int y) {
    std::string text;
    for (int x = 0; x < kScreenColumns; ++x)
      text += static_cast<char>(door->Video.At(x, y).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(row(0), "Error while opening: C:\\RA\\EXITINFO.BBS (Write)");
  EXPECT_EQ(row(1), "Please check this out and run again.");
  ASSERT_EQ(sim.os.Diagnostics().size(), 5u);
  EXPECT_EQ(sim.os.Diagnostics()[0], "Error while opening: C:\\RA\\EXITINFO.BBS (Write)");
  EXPECT_EQ(sim.os.Diagnostics()[1], "Please check this out and run again.");
  EXPECT_TRUE(sim.os.Diagnostics()[2].starts_with("Runtime error 5 at "))
      << sim.os.Diagnostics()[2];
  EXPECT_EQ(sim.os.Diagnostics()[3],
            "EXITINFO.BBS in " + sim.os.Root() +
                "/RA: permission denied, a directory, or locked by another node "
                "[C:\\RA\\EXITINFO.BBS]; the caller's record could not be written back for the "
                "board.");
  // The bells, as the start-up's failures ring them there too.
  EXPECT_EQ(sim.os.Diagnostics()[4], "\a\a\a");
}

TEST_F(CallerRecordTest, ExclusiveAccessIsRefusedWhileTheBoardHoldsTheFile) {
  board.WriteTo(sim.os);
  door = std::make_unique<Door>(sim.platform);
  OpenResult other;
  door->Run([&] {
    door->DoorStart();
    // Another program reading with deny-write holds a shared lock for the rest of the run.
    other = sim.os.Open("C:\\RA\\EXITINFO.BBS", FileAccess::Read, ShareMode::DenyWrite,
                        Disposition::OpenExisting);
    ASSERT_TRUE(other);
    door->Record().WantsChat = 1;
    door->Caller.WriteExitInfo();
  });
  EXPECT_EQ(FromBytes<ExitInfoRecord>(ExitInfoOnDisk()).WantsChat, 0);
  EXPECT_EQ(sim.os.Diagnostics().at(0), "Error while opening: C:\\RA\\EXITINFO.BBS (Write)");
}

struct DorInfoCase {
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
  Run();
  EXPECT_EQ(door->Caller.ComPortNumber, param.port);
  EXPECT_EQ(door->Caller.DorInfoLoaded, param.loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DorInfoTest,
    ::testing::Values(DorInfoCase{"BOARD\r\nSYSOP\r\nX\r\nCOM2\r\n", 2, true},
                      DorInfoCase{"BOARD\r\nSYSOP\r\nX\r\nCOM0\r\n", 0, true},
                      DorInfoCase{"BOARD\nSYSOP\nX\nCOM3 19200 BAUD\n", 3, true},
                      DorInfoCase{"BOARD\r\nSYSOP\r\nX\r\nCO\r\n", 0, true},
                      DorInfoCase{"ONE LINE ONLY\r\n", 0, true}, DorInfoCase{nullptr, 0, false}));

TEST_F(CallerRecordTest, LastMatchingUserOnEntryWinsAndOnlyItsSlotIsRewritten) {
  board.userOn = {TestBoard::UserOnEntry("John Doe", 2), TestBoard::UserOnEntry("john doe", 4),
                  TestBoard::UserOnEntry("John Doe", 5), TestBoard::UserOnEntry("Other", 6)};
  Run([](Door& d) {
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

TEST_F(CallerRecordTest, NameDifferingInCaseIsNotTheCaller) {
  board.userOn = {TestBoard::UserOnEntry("JOHN DOE", 7)};
  Run([](Door& d) {
    EXPECT_EQ(d.NodeNumber(), 1);
    EXPECT_FALSE(d.Caller.CallerSlotFound);
    d.Caller.WriteUserOnEntry();
  });
  EXPECT_EQ(sim.os.ReadFile("RA/USERON.BBS"), Bytes(board.userOn[0]));
}

TEST_F(CallerRecordTest, TruncatedUserOnEntryAtTheEndIsIgnored) {
  board.userOn = {TestBoard::UserOnEntry("John Doe", 4)};
  board.WriteTo(sim.os);
  auto partial = TestBoard::UserOnEntry("John Doe", 9);
  sim.os.WriteFile("RA/USERON.BBS", Bytes(board.userOn[0]) + Bytes(partial).substr(0, 100));
  door = std::make_unique<Door>(sim.platform);
  door->Run([&] { door->DoorStart(); });
  EXPECT_EQ(door->NodeNumber(), 4);
}

TEST_F(CallerRecordTest, MissingUserOnLeavesNodeOne) {
  board.WriteTo(sim.os);
  std::filesystem::remove(sim.os.Root() + "/RA/USERON.BBS");
  door = std::make_unique<Door>(sim.platform);
  door->Run([&] {
    door->DoorStart();
    door->Caller.WriteUserOnEntry();
  });
  EXPECT_EQ(door->NodeNumber(), 1);
  EXPECT_FALSE(sim.os.Exists("RA/USERON.BBS"));
}

// A caller whose line carries UTF-8 has a terminal without AVATAR: an AVATAR caller is taken as
// ANSI, and the record the board gets back still says AVATAR.
TEST_F(CallerRecordTest, AUtf8CallerIsTakenAsAnsiAndTheRecordKeepsItsModes) {
  const struct {
    const char* what;
    std::uint8_t attribute1;
    std::uint8_t attribute2;
    CallerCharset charset;
    bool ansi;
    bool avatar;
  } cases[] = {
      {"AVATAR in CP437", 0x00, 0x02, CallerCharset::kCp437, false, true},
      {"AVATAR in UTF-8", 0x00, 0x02, CallerCharset::kUtf8, true, false},
      {"AVATAR and ANSI in UTF-8", 0x08, 0x02, CallerCharset::kUtf8, true, false},
      {"ANSI in UTF-8", 0x08, 0x00, CallerCharset::kUtf8, true, false},
      {"plain in UTF-8", 0x00, 0x00, CallerCharset::kUtf8, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    board.exitInfo.Attribute1 = c.attribute1;
    board.exitInfo.Attribute2 = c.attribute2;
    board.WriteTo(sim.os);
    door = std::make_unique<Door>(sim.platform);
    door->Options.Charset = c.charset;
    EXPECT_EQ(door->Run([&] { door->DoorStart(); }), 0);
    EXPECT_EQ(door->Caller.AnsiEnabled, c.ansi);
    EXPECT_EQ(door->Caller.AvatarEnabled, c.avatar);
    const auto written = FromBytes<ExitInfoRecord>(ExitInfoOnDisk());
    EXPECT_EQ(written.Attribute1, c.attribute1);
    EXPECT_EQ(written.Attribute2, c.attribute2);
  }
}

}  // namespace
}  // namespace nimb::test
