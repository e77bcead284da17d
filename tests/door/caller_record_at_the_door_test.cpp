// The caller's record as the door's start and end handle it: a record that cannot be written
// back is the run-time failure the door reports (its lines on the sysop's screen and stderr,
// the exit code), and a UTF-8 caller's AVATAR is taken as ANSI at the start while the record
// the board gets back keeps its modes. These run a whole door: what they check is its start-up
// and shut-down.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "door/door.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::test {
namespace {

class CallerRecordAtTheDoorTest : public ::testing::Test {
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

TEST_F(CallerRecordAtTheDoorTest, LockedExitInfoGivesTheWriteMessages) {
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

// A caller whose line carries UTF-8 has a terminal without AVATAR: an AVATAR caller is taken as
// ANSI, and the record the board gets back still says AVATAR.
TEST_F(CallerRecordAtTheDoorTest, AUtf8CallerIsTakenAsAnsiAndTheRecordKeepsItsModes) {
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
