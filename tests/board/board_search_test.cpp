// Where the board is, as the door's start and the program's early look for DOOR32.SYS's line
// both find it: CONFIG.RA first, then the drop files of the start directory, or the one named.
#include "board/board_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "board/records.h"
#include "harness/sim_platform.h"
#include "support/text.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// The early-look test reads three of these lines back: the 2 on the first as a Telnet connection,
// the 5 on the second as the handle, and the sixth as the real name.
const std::string kDoor32 =
    "2\r\n5\r\n0\r\nTest BBS\r\n7\r\nJane Caller\r\nJC\r\n50\r\n42\r\n1\r\n3\r\n";

// The raw bytes of a value-initialised record in which only Version is chosen, so the file has
// exactly the record's size.
std::string ConfigRa() {
  SystemConfig config{};
  config.Version = 0x0200;
  return std::string(reinterpret_cast<const char*>(&config), sizeof config);
}

// The node's directory C:\NODE1 is the start directory.
class BoardSearch : public ::testing::Test {
 protected:
  BoardSearch() {
    fs::create_directories(sim.os.Root() + "/NODE1");
    fs::create_directories(sim.os.Root() + "/RA");
    sim.os.SetHostDir(sim.os.Root() + "/NODE1");
    // No test starts with an RA variable, so a board found through it can only come from a case
    // that sets it.
    sim.os.UnsetEnv("RA");
  }

  // Names are relative to the simulated root, as in "NODE1/DOOR.SYS".
  void Write(const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files) sim.os.WriteFile(name, text);
  }

  SimPlatform sim;
};

TEST_F(BoardSearch, TheBoardFoundAndTheDropFileTaken) {
  using Found = BoardPlace::Found;
  // Kind is compared only when a drop file is expected, so in the other rows it is a filler. An
  // empty path is not compared either. The file written as door32.sys is still expected as
  // DOOR32.SYS, because the path is upper-cased before the comparison.
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    const char* ra;       // the RA variable, or nullptr
    const char* setting;  // the drop-file setting, relative to the root
    Found found;
    DropFileKind kind;
    const char* path;
  } cases[] = {
      {"nothing", {}, nullptr, "", Found::kNone, DropFileKind::Door32, ""},
      {"CONFIG.RA beside a drop file",
       {{"NODE1/CONFIG.RA", ConfigRa()}, {"NODE1/DOOR32.SYS", kDoor32}},
       nullptr,
       "",
       Found::kRemoteAccess,
       DropFileKind::Door32,
       ""},
      {"CONFIG.RA in the RA directory",
       {{"RA/CONFIG.RA", ConfigRa()}, {"NODE1/DOOR32.SYS", kDoor32}},
       "C:\\RA",
       "",
       Found::kRemoteAccess,
       DropFileKind::Door32,
       ""},
      {"DOOR32.SYS before DOOR.SYS",
       {{"NODE1/DOOR.SYS", "x"}, {"NODE1/door32.sys", kDoor32}},
       nullptr,
       "",
       Found::kDropFile,
       DropFileKind::Door32,
       "C:\\NODE1\\DOOR32.SYS"},
      {"DOOR.SYS before DORINFO1.DEF",
       {{"NODE1/DORINFO1.DEF", "x"}, {"NODE1/DOOR.SYS", "x"}},
       nullptr,
       "",
       Found::kDropFile,
       DropFileKind::DoorSys,
       "C:\\NODE1\\DOOR.SYS"},
      {"a named drop file skips CONFIG.RA",
       {{"NODE1/CONFIG.RA", ConfigRa()}, {"NODE1/DOOR32.SYS", kDoor32}},
       nullptr,
       "/NODE1/DOOR32.SYS",
       Found::kDropFile,
       DropFileKind::Door32,
       "C:\\NODE1\\DOOR32.SYS"},
      {"DORINFOn.DEF of another node",
       {{"NODE1/DORINFO3.DEF", "x"}},
       nullptr,
       "/NODE1/DORINFO3.DEF",
       Found::kDropFile,
       DropFileKind::DorInfo,
       "C:\\NODE1\\DORINFO3.DEF"},
      {"a named file the door does not know",
       {{"NODE1/CALLINFO.BBS", "x"}},
       nullptr,
       "/NODE1/CALLINFO.BBS",
       Found::kUnknownDropFile,
       DropFileKind::Door32,
       "C:\\NODE1\\CALLINFO.BBS"},
      {"a named file that is not there",
       {{"NODE1/DOOR32.SYS", kDoor32}},
       nullptr,
       "/NODE1/GONE.SYS",
       Found::kNone,
       DropFileKind::Door32,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One simulated platform serves all the cases, so both directories are emptied first.
    // Otherwise the CONFIG.RA of the second case would still be there for "DOOR32.SYS before
    // DOOR.SYS" and turn its result into kRemoteAccess.
    fs::remove_all(sim.os.Root() + "/NODE1");
    fs::remove_all(sim.os.Root() + "/RA");
    fs::create_directories(sim.os.Root() + "/NODE1");
    fs::create_directories(sim.os.Root() + "/RA");
    Write(c.files);
    if (c.ra) {
      sim.os.SetEnv("RA", c.ra);
    } else {
      sim.os.UnsetEnv("RA");
    }
    // The setting is a host path, root included. An empty one must stay empty: with the root put
    // before it, it would name a directory instead of meaning that no drop file was set.
    const std::string setting = *c.setting ? sim.os.Root() + c.setting : std::string();
    const BoardPlace place = FindBoard(sim.os, "C:\\NODE1\\", setting);
    EXPECT_EQ(place.found, c.found);
    if (c.found == Found::kDropFile) {
      EXPECT_EQ(place.kind, c.kind);
    }
    // An unknown drop file has its path checked too, so the search must report which file it could
    // not use.
    if (*c.path) {
      EXPECT_EQ(UpperCase(place.path.view()).str(), c.path);
    }
  }
}

// A board with CONFIG.RA hides the drop file beside it from the early look, unless the setting
// names that drop file. Other kinds of drop file, and a DOOR32.SYS that is malformed or cut short,
// give no caller.
TEST_F(BoardSearch, TheEarlyLookFindsTheCallerOfDoor32Only) {
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    const char* setting;
    bool found;
  } cases[] = {
      {"DOOR32.SYS in the start directory", {{"NODE1/DOOR32.SYS", kDoor32}}, "", true},
      {"named",
       {{"NODE1/DOOR32.SYS", kDoor32}, {"NODE1/CONFIG.RA", ConfigRa()}},
       "/NODE1/DOOR32.SYS",
       true},
      {"a RemoteAccess board beside it",
       {{"NODE1/DOOR32.SYS", kDoor32}, {"NODE1/CONFIG.RA", ConfigRa()}},
       "",
       false},
      {"DOOR.SYS", {{"NODE1/DOOR.SYS", "COM1:\r\n"}}, "", false},
      {"a malformed DOOR32.SYS", {{"NODE1/DOOR32.SYS", "7\r\n5\r\n"}}, "", false},
      {"a truncated DOOR32.SYS", {{"NODE1/DOOR32.SYS", "2\r\n"}}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing NODE1 is enough here: no case writes anywhere else, and RA stays unset from the
    // fixture.
    fs::remove_all(sim.os.Root() + "/NODE1");
    fs::create_directories(sim.os.Root() + "/NODE1");
    Write(c.files);
    const std::string setting = *c.setting ? sim.os.Root() + c.setting : std::string();
    const std::optional<DropFileCaller> caller = PeekDoor32(sim.os, setting);
    // ASSERT ends the whole test at the first wrong case, so later cases do not run after a
    // mismatch.
    ASSERT_EQ(caller.has_value(), c.found);
    if (caller) {
      EXPECT_EQ(caller->connection, CallerConnection::Telnet);
      EXPECT_EQ(caller->handle, 5);
      EXPECT_EQ(caller->realName, "Jane Caller");
    }
  }
}

// A result holds either the whole text or no text and a DOS error code, so a caller can tell a
// missing file from one that was refused.
TEST_F(BoardSearch, AStartFileIsReadWholeOrSaysWhyNot) {
  sim.os.WriteFile("NODE1/SMALL.TXT", "line\r\n");
  const StartFile small = ReadStartFile(sim.os, "C:\\NODE1\\SMALL.TXT");
  EXPECT_EQ(small.text, std::optional<std::string>("line\r\n"));
  const StartFile missing = ReadStartFile(sim.os, "C:\\NODE1\\GONE.TXT");
  EXPECT_EQ(missing.text, std::nullopt);
  EXPECT_EQ(missing.error, kDosFileNotFound);
  // 300 * 1024 is 307,200 bytes. A file this large is refused with a read error, not cut to a
  // shorter text.
  sim.os.WriteFile("NODE1/HUGE.TXT", std::string(300 * 1024, 'x'));
  const StartFile huge = ReadStartFile(sim.os, "C:\\NODE1\\HUGE.TXT");
  EXPECT_EQ(huge.text, std::nullopt);
  EXPECT_EQ(huge.error, kDosReadError);
}

}  // namespace
}  // namespace nimb::test
