// Start-up: board detection, the configuration, where the drop files are found, and the
// messages of every failure.
#include <gtest/gtest.h>

#include "door/door.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::test {
namespace {

// The values a run leaves untouched when it stops early: started stays false unless DoorStart
// returns, and code is -1 until Run hands back the exit code.
struct StartResult {
  int code = -1;
  bool started = false;
  std::vector<std::string> messages;
};

// An attachable console that notes what the door tells it and answers Open as the test says.
class RecordingConsole final : public AttachableConsole {
 public:
  // An empty answer means the console opened; any other text is the reason the start halts with.
  // The node is noted before the answer, so a refused Open is counted too.
  std::string Open(int node) override {
    openedFor.push_back(node);
    return problem;
  }
  void SetActivity(std::string_view activity) override { activities.emplace_back(activity); }
  // back() on an empty vector is undefined, hence the empty string before the first activity.
  std::string Activity() const override { return activities.empty() ? "" : activities.back(); }

  std::string problem;
  std::vector<int> openedFor;
  std::vector<std::string> activities;
};

class DoorStartTest : public ::testing::Test {
 protected:
  // Start runs on the simulated platform as it is; a test that swaps one of its parts builds its
  // own Platform and calls StartOn.
  StartResult Start(const std::function<void(Door&)>& after = nullptr) {
    return StartOn(sim.platform, after);
  }
  StartResult StartOn(Platform& platform, const std::function<void(Door&)>& after = nullptr) {
    // The board is written anew at each start, so a test changes the fields of `board` beforehand;
    // a board file edited on disk would be replaced here.
    board.WriteTo(sim.os);
    door = std::make_unique<Door>(platform);
    StartResult result;
    // DoorStart has to run inside Run, which turns a failed start into the exit code. A start that
    // fails leaves the lambda at DoorStart, so neither started nor `after` is reached; `after`
    // sees the door before its shut-down.
    result.code = door->Run([&] {
      door->DoorStart();
      result.started = true;
      if (after) after(*door);
    });
    // Taken after Run has returned, so lines from the shut-down are counted as well.
    result.messages = sim.os.Diagnostics();
    return result;
  }

  SimPlatform sim;
  TestBoard board;
  // Declared last and therefore destroyed first, while the simulated platform it was built on
  // still exists.
  std::unique_ptr<Door> door;
};

TEST_F(DoorStartTest, NoConfigAnywhereHalts) {
  board.writeConfig = false;
  // Without a CONFIG.RA the door falls back to the drop files, so DORINFO1.DEF has to go too. The
  // EXITINFO.BBS that is still written does not count as a board.
  board.dorInfo = std::nullopt;
  const auto result = Start();
  EXPECT_EQ(result.code, kExitStartFailed);
  EXPECT_FALSE(result.started);
  ASSERT_EQ(result.messages.size(), 2u);
  EXPECT_EQ(result.messages[0], " \u25A0 No BBS system detected, halting !");
  // The sysop's line names both places the door looked, as host paths, and the fix.
  EXPECT_EQ(
      result.messages[1],
      "The door looks for CONFIG.RA, the configuration of a RemoteAccess 2.x board, in " +
          sim.os.Root() + "/RA (the current directory) and in " + sim.os.Root() +
          "/RA [C:\\RA] (the RA directory), then for DOOR32.SYS, DOOR.SYS or DORINFO1.DEF in " +
          sim.os.Root() +
          "/RA, and found none: start it in the node's directory, set RA to the board's system "
          "directory, or name the drop file with --dropfile.");
  EXPECT_FALSE(door->State.DoorStarted);
}

TEST_F(DoorStartTest, OldVersionIsIncompatible) {
  // The high byte is the major version and the low byte the minor: 0x0100 is reported as 1.00,
  // below the 2.00 the door needs. The message starts with a space, so its square stands in column
  // 1 of the screen.
  board.config.Version = 0x0100;
  const auto result = Start();
  EXPECT_FALSE(result.started);
  ASSERT_EQ(result.messages.size(), 2u);
  EXPECT_EQ(result.messages[0], " \u25A0 Incompatible Remote Access version");
  EXPECT_EQ(result.messages[1],
            "CONFIG.RA says RemoteAccess 1.00; the door needs the configuration of RemoteAccess "
            "2.00 or later.");
  // The message reached the local screen too, in CP437.
  EXPECT_EQ(door->Video.At(1, 0).character, 0xFE);
}

TEST_F(DoorStartTest, ConfigFoundButLockedIsReportedThenHalts) {
  board.WriteTo(sim.os);
  // A non-zero answer is the DOS error the operation fails with; 0 lets it through. The search is
  // case-sensitive: it matches the door's spelling Config.Ra, not CONFIG.RA.
  sim.os.beforeFileOperation = [](std::string_view path) {
    return path.find("Config.R") != std::string_view::npos ? kDosAccessDenied : 0;
  };
  const auto result = Start();
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.code, kExitStartFailed);
  ASSERT_EQ(result.messages.size(), 3u);
  EXPECT_EQ(result.messages[0], "\u25A0 Error opening CONFIG.RA!");
  // Both names the door tries are the one file here: its cause is said once (the simulated
  // refusal knows no more than the DOS error); no board log is known yet.
  EXPECT_EQ(result.messages[1], "CONFIG.RA in " + sim.os.Root() +
                                    "/RA: permission denied, a directory, or locked by another "
                                    "node [C:\\RA\\Config.Ra]");
  // And the halt does not claim that none was found.
  EXPECT_EQ(result.messages[2], " \u25A0 No BBS system detected, halting !");
  EXPECT_FALSE(sim.os.Exists("RA/RA.LOG"));
}

TEST_F(DoorStartTest, TheAttachableConsoleOpensForTheCallersNode) {
  // The caller is the second entry but on node 3, so opening for 3 shows that the node comes from
  // the entry with the caller's name, not from its position or from the first entry.
  board.userOn = {TestBoard::UserOnEntry("Someone Else", 1), TestBoard::UserOnEntry("NAME", 3)};
  board.exitInfo.UserName = "NAME";
  RecordingConsole console;
  Platform platform{sim.os, sim.clock, sim.screen, sim.keyboard, sim.speaker, sim.line, console};
  // A second DoorStart opens nothing again.
  const auto result = StartOn(platform, [](Door& started) { started.DoorStart(); });
  EXPECT_TRUE(result.started);
  EXPECT_EQ(console.openedFor, std::vector<int>{3});
  EXPECT_EQ(console.activities, std::vector<std::string>{"in the door"});
}

TEST_F(DoorStartTest, AConsoleThatCannotOpenHaltsTheStart) {
  RecordingConsole console;
  console.problem =
      "Another door answers at the sysop console's socket /run/zombrel/node1.sock: does this node "
      "run twice? Each node needs a socket of its own (*N).";
  Platform platform{sim.os, sim.clock, sim.screen, sim.keyboard, sim.speaker, sim.line, console};
  const auto result = StartOn(platform);
  EXPECT_EQ(result.code, kExitStartFailed);
  EXPECT_FALSE(result.started);
  ASSERT_EQ(result.messages.size(), 2u);
  EXPECT_EQ(result.messages[0], "\u25A0 Error opening the sysop console!");
  EXPECT_EQ(result.messages[1], console.problem);
  // The reason is already in the system log, so the configuration must be loaded before the
  // console is opened; a CONFIG.RA that cannot be read leaves no log to write to.
  EXPECT_NE(sim.os.ReadFile("RA/RA.LOG").find(console.problem), std::string::npos);
  // The caller's line was never opened.
  EXPECT_TRUE(sim.line.sent.empty());
  EXPECT_TRUE(console.activities.empty());
}

TEST_F(DoorStartTest, MissingModemIsReportedAndTheDoorGoesOn) {
  board.writeModem = false;
  const auto result = Start();
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(door->Bbs.ModemLoaded);
  ASSERT_EQ(result.messages.size(), 2u);
  EXPECT_EQ(result.messages[0], "\u25A0 Error opening MODEM.RA");
  // The two spellings are two missing files here, so each gets its own cause, unlike the locked
  // CONFIG.RA, where both names lead to one file and the cause is given once.
  const std::string because = "Modem.Ra in " + sim.os.Root() +
                              "/RA: no such file [C:\\RA\\Modem.Ra]; Modem.RA in " + sim.os.Root() +
                              "/RA: no such file [C:\\RA\\Modem.RA]; the door goes on without "
                              "the board's modem settings.";
  EXPECT_EQ(result.messages[1], because);
  // The configuration is loaded: the board's system log has the line too.
  EXPECT_NE(sim.os.ReadFile("RA/RA.LOG").find(because), std::string::npos);
}

TEST_F(DoorStartTest, FindsTheBoardThroughTheRaVariable) {
  // Starting outside the RA directory makes SystemDir and StartDir differ, so a mix-up of the two
  // would show. Both keep their trailing backslash.
  board.startDir = "NODE2";
  const auto result = Start();
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(door->Bbs.ConfigLoaded);
  EXPECT_TRUE(door->Bbs.ModemLoaded);
  EXPECT_EQ(door->Bbs.SystemDir, "C:\\RA\\");
  EXPECT_EQ(door->Bbs.StartDir, "C:\\NODE2\\");
}

TEST_F(DoorStartTest, SingleLineTakesExitInfoFromTheSystemPathNotTheRaVariable) {
  board.startDir = "NODE2";
  board.config.SystemPath = "C:\\BBS\\";
  board.WriteTo(sim.os);
  std::filesystem::create_directories(sim.os.Root() + "/BBS");
  // The same record under another name: the name the door ends up with tells which directory's
  // EXITINFO.BBS was read.
  auto other = board.exitInfo;
  other.UserName = "Board User";
  sim.os.WriteFile("BBS/EXITINFO.BBS", Bytes(other));
  const auto result = Start();
  EXPECT_TRUE(result.started);
  EXPECT_EQ(door->Bbs.ExitInfoPath, "C:\\BBS\\EXITINFO.BBS");
  EXPECT_EQ(door->Record().UserName.view(), "Board User");
}

TEST_F(DoorStartTest, MultiLineTakesExitInfoFromTheStartDirectory) {
  board.startDir = "NODE2";
  board.config.MultiLine = 1;
  board.dorInfo = "X\r\nY\r\nZ\r\nCOM2\r\n";
  const auto result = Start();
  EXPECT_TRUE(result.started);
  EXPECT_EQ(door->Bbs.ExitInfoPath, "C:\\NODE2\\EXITINFO.BBS");
  EXPECT_EQ(door->Record().UserName.view(), "John Doe");
  // The number stays as the drop file counts it, COM2 giving 2; the index handed to the driver is
  // one lower.
  EXPECT_EQ(door->Caller.ComPortNumber, 2);
}

TEST_F(DoorStartTest, UnreadableExitInfoEndsTheDoorWithItsMessage) {
  board.writeExitInfo = false;
  const auto result = Start();
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.code, kExitStartFailed);
  ASSERT_FALSE(result.messages.empty());
  EXPECT_EQ(result.messages[0], "\u25A0 Error opening EXITINFO.BBS! (READ)");
  // Nothing was loaded, so nothing is written back.
  EXPECT_FALSE(sim.os.Exists("RA/EXITINFO.BBS"));
}

TEST_F(DoorStartTest, LocalCallerAndTerminalModes) {
  // Bit 0x08 of Attribute1 turns ANSI on and bit 0x02 of Attribute2 AVATAR. Both are taken from
  // the record even though a local caller has no port.
  board.exitInfo.Attribute1 = 0x08;
  board.exitInfo.Attribute2 = 0x02;
  const auto result = Start();
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(door->LocalMode());
  EXPECT_FALSE(door->Port.HasPort());
  EXPECT_TRUE(door->Caller.AnsiEnabled);
  EXPECT_TRUE(door->Caller.AvatarEnabled);
}

TEST_F(DoorStartTest, SecondStartReturnsAtOnce) {
  const auto result = Start([](Door& d) {
    // A second start that read EXITINFO.BBS again would put the old name back over this one.
    d.Record().UserName = "Changed";
    d.DoorStart();
    EXPECT_EQ(d.Record().UserName.view(), "Changed");
  });
  EXPECT_TRUE(result.started);
}

TEST_F(DoorStartTest, ChatAndShellTextsComeFromTheLanguageTexts) {
  Start();
  EXPECT_EQ(door->Language.ChatStartText, "Sysop breaking in for a chat:");
  EXPECT_EQ(door->Language.ChatEndText, "Sysop chat mode ended");
  // Texts 72 and 73 have no built-in default.
  EXPECT_EQ(door->Language.ShellLeaveText, "\r\n\r\n");
}

TEST_F(DoorStartTest, ShortConfigKeepsThePresetBytes) {
  board.WriteTo(sim.os);
  // Every offset checked below, 1522 to 2953, lies beyond these 1500 bytes, so its value can only
  // be a preset that the short read left alone. SystemPath lies within them and comes from the
  // file.
  std::string shortConfig = Bytes(board.config).substr(0, 1500);
  sim.os.WriteFile("RA/CONFIG.RA", shortConfig);
  // Start is not used because it would write the board again and put the full CONFIG.RA over the
  // short one.
  door = std::make_unique<Door>(sim.platform);
  door->Run([&] { door->DoorStart(); });
  const auto* bytes = RecordBytes(door->Bbs.Config);
  EXPECT_EQ(bytes[1522], 7);
  EXPECT_EQ(bytes[1525], 7);
  EXPECT_EQ(bytes[1527], 15);
  EXPECT_EQ(bytes[1528], 7);
  EXPECT_EQ(bytes[1543], 15);
  EXPECT_EQ(bytes[2586], 15);
  EXPECT_EQ(bytes[2953], 15);
  EXPECT_EQ(door->Bbs.Config.SystemPath.view(), "C:\\RA\\");
}

TEST_F(DoorStartTest, ModuleInitialisationFindsTheDirectories) {
  board.WriteTo(sim.os);
  // The directory is worked out from this path by dropping the program's name, resolving `sub\..`
  // and putting the rest in capitals, which gives C:\DOOR\. The constructor does it alone: Run is
  // not called.
  sim.os.SetProgramPath("c:\\door\\sub\\..\\zombrel");
  Door d(sim.platform);
  EXPECT_EQ(d.Bbs.DoorDir, "C:\\DOOR\\");
  EXPECT_EQ(d.Bbs.WorkDir, "C:\\RA");
  EXPECT_EQ(d.Bbs.StartDir, "C:\\RA\\");
  EXPECT_TRUE(d.State.HotkeysEnabled);
  EXPECT_EQ(d.NodeNumber(), 1);
  // The table was cleared and the framework's keys bound: ALT-H, ALT-J, ALT-S, the arrows;
  // ALT-C is the chat's, bound by the chat, and keys without a meaning stay empty.
  for (int scan : {35, 36, 31, 72, 80}) EXPECT_TRUE(d.SysopKeyTable[scan]) << scan;
  for (int scan : {0, 46, 150}) EXPECT_FALSE(d.SysopKeyTable[scan]) << scan;
}

TEST_F(DoorStartTest, DoorDirFromTheEnvironment) {
  board.WriteTo(sim.os);
  // The variable holds a host path, which becomes a DOS path with a trailing backslash. It goes
  // before the program's path, which would have given C:\USR\BIN\.
  sim.os.SetEnv("NIMB_DOORDIR", sim.os.Root() + "/DOOR");
  sim.os.SetProgramPath("\\USR\\BIN\\ZOMBREL");
  Door d(sim.platform);
  EXPECT_EQ(d.Bbs.DoorDir, "C:\\DOOR\\");
}

}  // namespace
}  // namespace nimb::test

namespace nimb::test {
namespace {

TEST(WriteAtTest, WritesCellsInTheCurrentColourWithoutMovingTheCursor) {
  SimPlatform sim;
  Door d(sim.platform);
  d.Console.TextAttr = 0x1E;
  d.Video.SetCursor(3, 4);
  // The six letters fill columns 0 to 5, so the cell at column 5 checks the colour of the last
  // one.
  d.Console.WriteAt(0, 24, "status");
  EXPECT_EQ(d.Video.At(0, 24).character, 's');
  EXPECT_EQ(d.Video.At(5, 24).attribute, 0x1E);
  EXPECT_EQ(d.Video.CursorColumn(), 3);
  EXPECT_EQ(d.Video.CursorRow(), 4);
}

TEST(WriteAtTest, NeverRunsPastTheEndOfTheRow) {
  SimPlatform sim;
  Door d(sim.platform);
  d.Console.WriteAt(0, 1, "x");  // the next row's first cell must stay blank
  // Only 4 of the 100 characters fit, in columns 76 to 79. If the other 96 wrapped, the first
  // would overwrite the x at the start of row 1.
  d.Console.WriteAt(76, 0, std::string(100, '#'));
  EXPECT_EQ(d.Video.At(79, 0).character, '#');
  EXPECT_EQ(d.Video.At(75, 0).character, ' ');
  EXPECT_EQ(d.Video.At(0, 1).character, 'x');
  EXPECT_EQ(d.Video.At(1, 1).character, ' ');
}

TEST(WriteAtTest, RowBelowTheScreenIsRuntimeFailure255) {
  SimPlatform sim;
  Door d(sim.platform);
  try {
    // Rows run from 0 to 24, so 25 is the first one outside. Run is not around this call, so the
    // failure reaches the test as an exception and not as an exit code.
    d.Console.WriteAt(0, 25, "x");
    FAIL() << "no failure";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.number(), 255);
  }
}

}  // namespace
}  // namespace nimb::test
