// A board that gives the door only a drop file: which file is taken, the caller's record and
// the board's configuration made from it and nimb.toml, nothing written back, and a file that
// cannot be used stopping the start with its message and nothing touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/door.h"
#include "harness/drop_file_texts.h"
#include "harness/sim_platform.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// These tests run a whole simulated door against a board that offers drop files, and check the
// caller's record, the configuration, the log and the files on disk afterwards. The fixture lays
// out the node and door directories. A test writes its input files there and then calls Start,
// which builds a fresh door, runs its start-up and returns the exit code. The door outlives its
// run, so its record and configuration can still be read once the shut-down is over. Files stay in
// the simulated root between starts of one test, so a later start sees what earlier ones left.
const std::string kDoor32 =
    "0\r\n0\r\n0\r\nTest BBS\r\n7\r\nJane Caller\r\nJC\r\n50\r\n42\r\n1\r\n3\r\n";
// COM0 makes the caller local, the two name lines are joined to "Bob Brown", and the 2 after the
// city turns Avatar on. 20 is the security level and 61 the minutes left.
const std::string kDorInfo =
    "The Board\r\nSam\r\nSysop\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\nBob\r\nBrown\r\nOgden\r\n2\r\n"
    "20\r\n61\r\n";

std::string DoorSys() {
  return DoorSysText({{1, "COM0:"},
                      {4, "2"},
                      {10, "Dora Door"},
                      {11, "Boise"},
                      {15, "30"},
                      {19, "55"},
                      {20, "NG"},
                      {21, "25"},
                      {36, "DD"}});
}

// The node's directory C:\NODE1 holds the drop files; the door lives in C:\DOOR.
class DropFileBoard : public ::testing::Test {
 protected:
  // The host directory is where the door is started, so NODE1 is the start directory whose drop
  // files are found without a setting. RA is unset so that the environment names no board.
  DropFileBoard() {
    fs::create_directories(sim.os.Root() + "/NODE1");
    fs::create_directories(sim.os.Root() + "/DOOR");
    sim.os.SetProgramPath("C:\\DOOR\\ZOMBREL");
    sim.os.SetHostDir(sim.os.Root() + "/NODE1");
    sim.os.UnsetEnv("RA");
  }

  // The settings must be in place before Run, because DoorStart picks the board from them. The
  // callback runs after a successful start and before the shut-down, the one moment to change the
  // record or see files that go at the end.
  int Start(const std::string& dropFileSetting = "",
            const std::function<void()>& whileRunning = nullptr,
            const std::vector<std::string>& dropFileArguments = {}) {
    door = std::make_unique<Door>(sim.platform);
    door->Bbs.DropFileSetting = dropFileSetting;
    door->Bbs.DropFileArguments = dropFileArguments;
    return door->Run([&] {
      door->DoorStart();
      started = true;
      if (whileRunning) whileRunning();
    });
  }

  SimPlatform sim;
  // Declared after sim and so destroyed before it, while the platform the door was built on still
  // exists.
  std::unique_ptr<Door> door;
  // Set only when DoorStart returns, so false after a run means the start was stopped. Start does
  // not reset it: after one good start in a test it stays true.
  bool started = false;
};

TEST_F(DropFileBoard, Door32GivesTheCallerAndNothingGoesBack) {
  sim.os.WriteFile("NODE1/door32.sys", kDoor32);  // letter case as a Linux board writes it
  EXPECT_EQ(Start(), 0);
  ASSERT_TRUE(started);
  EXPECT_EQ(door->Bbs.BbsDetectState, kBoardDropFile);
  const ExitInfoRecord& record = door->Record();
  EXPECT_EQ(record.UserName.view(), "Jane Caller");
  EXPECT_EQ(record.Handle.view(), "JC");
  EXPECT_EQ(record.SecurityLevel, 50);
  EXPECT_EQ(record.TimeLeftMinutes, 42);
  // kDoor32 has no line for the screen length, so 24 is the door's own value.
  EXPECT_EQ(record.ScreenLength, 24);
  // The eleventh and last line of kDoor32.
  EXPECT_EQ(door->NodeNumber(), 3);
  EXPECT_TRUE(door->LocalMode()) << "comm type 0";
  EXPECT_TRUE(door->Caller.AnsiEnabled);
  // No EXITINFO.BBS anywhere, and the drop file as the board wrote it.
  EXPECT_FALSE(sim.os.Exists("NODE1/EXITINFO.BBS"));
  EXPECT_EQ(sim.os.ReadFile("NODE1/door32.sys"), kDoor32);
  // The door's own log says which file it used.
  EXPECT_NE(sim.os.ReadFile("DOOR/NIMB.LOG")
                .find("RA03 Caller from " + sim.os.Root() + "/NODE1/door32.sys\r\n"),
            std::string::npos)
      << sim.os.ReadFile("DOOR/NIMB.LOG");
}

TEST_F(DropFileBoard, DoorSysAndDorInfoAloneGiveTheirCallers) {
  sim.os.WriteFile("NODE1/DOOR.SYS", DoorSys());
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(door->Record().UserName.view(), "Dora Door");
  EXPECT_EQ(door->Record().Handle.view(), "DD");
  EXPECT_EQ(door->Record().Location.view(), "Boise");
  EXPECT_EQ(door->Record().ScreenLength, 25);
  EXPECT_EQ(door->NodeNumber(), 2);
  EXPECT_FALSE(door->Caller.AnsiEnabled);

  // DOOR.SYS is taken before DORINFO1.DEF, so it has to go or the second start would find Dora
  // Door again.
  fs::remove(sim.os.Root() + "/NODE1/DOOR.SYS");
  sim.os.WriteFile("NODE1/DORINFO1.DEF", kDorInfo);
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(door->Record().UserName.view(), "Bob Brown");
  EXPECT_EQ(door->Record().SecurityLevel, 20);
  EXPECT_EQ(door->Record().TimeLeftMinutes, 61);
  EXPECT_TRUE(door->Caller.AvatarEnabled);
  EXPECT_TRUE(door->LocalMode());
}

// The files are added from the last choice to the first, so each start has to prefer the newcomer
// over one that is already usable.
TEST_F(DropFileBoard, TheFirstOfDoor32DoorSysDorInfoIsTaken) {
  sim.os.WriteFile("NODE1/DORINFO1.DEF", kDorInfo);
  sim.os.WriteFile("NODE1/DOOR.SYS", DoorSys());
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(door->Record().UserName.view(), "Dora Door");
  sim.os.WriteFile("NODE1/DOOR32.SYS", kDoor32);
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(door->Record().UserName.view(), "Jane Caller");
}

// A board passes the drop file's path among its menu line's arguments: without CONFIG.RA the
// first of them that is there is the board, before the start directory's drop files.
TEST_F(DropFileBoard, TheDropFileAnArgumentNamesIsTakenWithoutConfigRa) {
  fs::create_directories(sim.os.Root() + "/BBS/NODE7");
  sim.os.WriteFile("BBS/NODE7/DOOR.SYS", DoorSys());
  sim.os.WriteFile("NODE1/DORINFO1.DEF", kDorInfo);
  const std::string there = sim.os.Root() + "/BBS/NODE7/DOOR.SYS";
  // NODE8 is never made, so this path names nothing.
  const std::string missing = sim.os.Root() + "/BBS/NODE8/DOOR32.SYS";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* caller;
  } cases[] = {
      {"the argument", {there}, "Dora Door"},
      {"a missing one passed over", {missing, there}, "Dora Door"},
      {"none there: the start directory's", {missing}, "Bob Brown"},
      {"no argument: the start directory's", {}, "Bob Brown"},
  };
  // The three files serve all four cases, as a run leaves them as they were. The caller's name
  // tells which file was used: Dora Door for the argument, Bob Brown for the start directory.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Start("", nullptr, c.arguments), 0);
    EXPECT_EQ(door->Bbs.BbsDetectState, kBoardDropFile);
    EXPECT_EQ(door->Record().UserName.view(), c.caller);
  }
}

TEST_F(DropFileBoard, ARemoteAccessBoardBesideADropFileIsStillRemoteAccess) {
  sim.os.WriteFile("NODE1/DOOR32.SYS", kDoor32);
  SystemConfig config{};
  config.Version = 0x0200;
  config.SystemPath = "C:\\NODE1\\";
  sim.os.WriteFile("NODE1/CONFIG.RA",
                   std::string(reinterpret_cast<const char*>(&config), sizeof config));
  // A name found in no drop file, so the record shows which source was read.
  ExitInfoRecord exitInfo{};
  exitInfo.UserName = "Ra Caller";
  sim.os.WriteFile("NODE1/EXITINFO.BBS",
                   std::string(reinterpret_cast<const char*>(&exitInfo), sizeof exitInfo));
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(door->Bbs.BbsDetectState, kBoardRemoteAccess);
  EXPECT_EQ(door->Record().UserName.view(), "Ra Caller");
  // A drop file among the menu line's arguments changes nothing here.
  EXPECT_EQ(Start("", nullptr, {sim.os.Root() + "/NODE1/DOOR32.SYS"}), 0);
  EXPECT_EQ(door->Bbs.BbsDetectState, kBoardRemoteAccess);
  EXPECT_EQ(door->Record().UserName.view(), "Ra Caller");
  EXPECT_EQ(door->Bbs.DropFileArgumentTaken, "");
  // Named on the command line, the drop file wins and CONFIG.RA is not looked for.
  EXPECT_EQ(Start(sim.os.Root() + "/NODE1/DOOR32.SYS"), 0);
  EXPECT_EQ(door->Bbs.BbsDetectState, kBoardDropFile);
  EXPECT_EQ(door->Record().UserName.view(), "Jane Caller");
}

TEST_F(DropFileBoard, NimbTomlGivesTheBoardsConfiguration) {
  sim.os.WriteFile("NODE1/DOOR32.SYS", kDoor32);
  fs::create_directories(sim.os.Root() + "/LOGS");
  fs::create_directories(sim.os.Root() + "/SEM");
  sim.os.WriteFile("DOOR/nimb.toml",
                   "[paging]\nmonday = \"09:00-17:00\"\n"
                   "[log]\npath = \"" +
                       sim.os.Root() +
                       "/LOGS/system.log\"\nformat = \"short\"\n"
                       "[chat]\ntitle = \"Sysop \xE2\x99\xA5\"\n"
                       "macros = [\"Hi\"]\n"
                       "[files]\nsemaphore_dir = \"" +
                       sim.os.Root() + "/SEM\"\n");
  bool told = false;
  // The 3 is the node number from kDoor32. The file has to be looked for during the run, since the
  // shut-down removes it.
  EXPECT_EQ(Start("", [&] { told = sim.os.Exists("SEM/UserDoes.3"); }), 0);
  const SystemConfig& config = door->Bbs.Config;
  EXPECT_EQ(config.PagingStart[1].view(), "09:00");
  EXPECT_EQ(config.PagingEnd[1].view(), "17:00");
  // Monday is index 1; a day nimb.toml leaves out keeps 00:00.
  EXPECT_EQ(config.PagingStart[0].view(), "00:00");
  // The UTF-8 heart of three bytes becomes the single byte 3, its place in code page 437.
  EXPECT_EQ(config.ChatTitle.view(), "Sysop \x03");
  EXPECT_EQ(config.SysopMacros[0].view(), "Hi");
  EXPECT_EQ(config.ShortLogFormat, 1);
  // The system log is where nimb.toml says, in its short form.
  EXPECT_NE(sim.os.ReadFile("LOGS/system.log").find("Caller from"), std::string::npos);
  EXPECT_FALSE(sim.os.Exists("DOOR/NIMB.LOG"));
  // Other nodes learn what the caller does through the semaphore directory; it goes at the end.
  EXPECT_TRUE(told);
  EXPECT_FALSE(sim.os.Exists("SEM/UserDoes.3"));
  EXPECT_FALSE(door->Options.ShowLanguageWarnings) << "no language file configured";
}

// Nothing is written back to a drop file board, so a wish set in the record would be lost with the
// door; the shut-down puts it in the log as the last line.
TEST_F(DropFileBoard, TheCallersWishGoesToTheSystemLogAtTheEnd) {
  sim.os.WriteFile("NODE1/DOOR32.SYS", kDoor32);
  EXPECT_EQ(Start("",
                  [&] {
                    door->Record().WantsChat = 1;
                    door->Record().PageReason = "help me";
                  }),
            0);
  const std::string log = sim.os.ReadFile("DOOR/NIMB.LOG");
  EXPECT_TRUE(log.ends_with("RA03 Caller wants a chat: help me\r\n")) << log;
  EXPECT_FALSE(sim.os.Exists("NODE1/EXITINFO.BBS"));
}

struct Unusable {
  const char* name;
  std::string door32;
  std::string toml;
  std::string message;  // {root} stands for the simulation's root
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Unusable. Without it a failing case would be printed as raw bytes.
void PrintTo(const Unusable& c, std::ostream* os) {
  *os << c.name;
}

class UnusableDropFileBoard : public DropFileBoard,
                              public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableDropFileBoard, StopsTheStartWithItsMessageAndTouchesNothing) {
  sim.os.WriteFile("NODE1/DOOR32.SYS", GetParam().door32);
  if (!GetParam().toml.empty()) sim.os.WriteFile("DOOR/nimb.toml", GetParam().toml);
  EXPECT_EQ(Start(), 1);
  EXPECT_FALSE(started);
  std::string message = GetParam().message;
  // Every message must contain {root}: if find returned npos, replace would throw.
  message.replace(message.find("{root}"), 6, sim.os.Root());
  ASSERT_EQ(sim.os.Diagnostics().size(), 1u);
  EXPECT_EQ(sim.os.Diagnostics()[0], "\u25A0 " + message);
  // A log, lock or record left behind would show up as an extra name. Only names are compared, not
  // contents.
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(sim.os.Root())) {
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {"DOOR32.SYS"};
  if (!GetParam().toml.empty()) expected.insert(expected.begin(), "nimb.toml");
  // Directory order is unspecified, so both lists are sorted. By byte value "DOOR32.SYS" comes
  // before "nimb.toml", the reverse of the insertion above.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
}

// Each case has one fault. UnknownCommType has all ten needed lines, so only its 5 is wrong;
// Truncated has a valid comm type but stops after two lines; the last has a good drop file, so the
// settings alone stop the start.
INSTANTIATE_TEST_SUITE_P(
    Start, UnusableDropFileBoard,
    ::testing::Values(
        Unusable{"UnknownCommType", "5\r\n0\r\n0\r\nBBS\r\n1\r\nJane\r\nJ\r\n10\r\n10\r\n1\r\n", "",
                 "{root}/NODE1/DOOR32.SYS line 1: \"5\" is not a comm type (0 to 2)"},
        Unusable{"Truncated", "2\r\n5\r\n", "",
                 "{root}/NODE1/DOOR32.SYS: has 2 lines, but 10 are needed (comm type to "
                 "emulation)"},
        Unusable{"SettingsOfTheWrongType", kDoor32, "[status_line]\nforeground = \"white\"\n",
                 "{root}/DOOR/nimb.toml line 2: status_line.foreground must be a whole number"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
