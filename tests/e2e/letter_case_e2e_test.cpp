// The built program beside another board whose directories differ from its own only in letter
// case (csA and csa), the caller on a pty. The boards' files name their paths in DOS capitals
// (C:\CSA\BOARD\), as the door's own paths travel: the paths the door was given (the node's
// directory it starts in, NIMB_DOORDIR, RA) decide which board and door are meant, and the other
// tree is never touched. Where nothing decides, or a file's own name appears only in other
// spellings, the file counts as one that cannot be opened, and stderr names the entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/records.h"
#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/process.h"
#include "harness/temp_dir.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;

// Every file below `dir` with its bytes, by its path from `dir`.
Tree Snapshot(const fs::path& dir) {
  Tree files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path());
    }
  }
  return files;
}

std::string BoardDescription(const std::string& callerName, bool multiLine) {
  return R"({
    "config": {"SystemPath": "C:\\CSA\\BOARD\\", "LogFileName": "C:\\CSA\\BOARD\\RA.LOG",
               "MultiLine": )" +
         std::string(multiLine ? "1" : "0") + R"(},
    "exitinfo": {"UserName": ")" +
         callerName + R"(", "Handle": "X", "BaudRate": 19200, "Attribute1": 8},
    "dorinfo": {"ComPort": 1},
    "useron": [{"OnName": ")" +
         callerName + R"(", "OnLine": 1}]
  })";
}

void RunTool(const std::vector<std::string>& argv) {
  const ProcessResult result = RunProcess(argv);
  ASSERT_TRUE(result.exited && result.code == 0) << argv.at(1) << ": " << result.err;
}

// Two installations side by side, csA/ and csa/, each with its board/ and door/; drive C: is
// the directory that holds both. The boards' callers have names of their own.
class LetterCaseEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [tree, caller] : {std::pair{"csA", "Anne Upper"}, {"csa", "Lena Lower"}}) {
      MakeBoard(root_ / tree / "board", caller, true);
      fs::copy(fs::path(SOURCE_ROOT) / "share", root_ / tree / "door", fs::copy_options::recursive);
    }
  }

  void MakeBoard(const fs::path& board, const std::string& caller, bool multiLine) {
    const fs::path json = root_ / "board.json";
    WriteFile(json, BoardDescription(caller, multiLine));
    RunTool({NIMBTOOL_BINARY, "mkboard", board.string(), "--from", json.string()});
  }

  // The door as the board starts it in `startIn`, its own files in `doorDir`; `env` is added.
  std::unique_ptr<ChildProcess> StartDoor(const CallerLine& caller, const fs::path& startIn,
                                          const fs::path& doorDir,
                                          const std::map<std::string, std::string>& env = {}) {
    ProcessOptions options;
    options.directory = startIn.string();
    options.env = {{"NIMB_DRIVE_C", root_.Path().string()},
                   {"NIMB_DOORDIR", doorDir.string()},
                   {"NIMB_SPEAKER", "off"},
                   {"NIMB_CONSOLE", "none"},
                   {"NIMB_COM1", caller.DoorSetting()}};
    for (const auto& [name, value] : env) options.env[name] = value;
    return std::make_unique<ChildProcess>(std::vector<std::string>{ZOMBREL_BINARY}, options);
  }

  // The caller gives no reason: the door signs off and ends normally.
  void RunWithoutAReason(CallerLine& caller, ChildProcess& door) {
    ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
    caller.Type("\r");
    const ProcessResult result = door.Wait();
    ASSERT_FALSE(result.timedOut) << "the door did not end";
    EXPECT_TRUE(result.exited && result.code == 0) << result.code << ": " << result.err;
  }

  TempDir root_{"zombrel-case"};
};

// The door started in one tree's node directory with its files in one tree's door directory
// writes the record, the system log and its own log there, and leaves the rest as it was.
TEST_F(LetterCaseEndToEnd, TheGivenDirectoriesDecideWhichFilesAreMeant) {
  const struct {
    const char* what;
    const char* board;
    const char* door;
  } cases[] = {
      {"lower", "csa", "csa"},
      {"upper", "csA", "csA"},
      {"board lower, door upper", "csa", "csA"},
      {"board upper, door lower", "csA", "csa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path board = root_ / c.board / "board";
    const fs::path door = root_ / c.door / "door";
    const std::string otherBoard = std::string(c.board) == "csa" ? "csA" : "csa";
    const std::string otherDoor = std::string(c.door) == "csa" ? "csA" : "csa";
    const Tree untouchedBoard = Snapshot(root_ / otherBoard / "board");
    const Tree untouchedDoor = Snapshot(root_ / otherDoor / "door");
    const std::string record = ReadFile(board / "EXITINFO.BBS");
    {
      CallerLine caller;
      auto running = StartDoor(caller, board, door);
      RunWithoutAReason(caller, *running);
    }
    ExpectRecordWrittenBack(record, ReadFile(board / "EXITINFO.BBS"));
    EXPECT_NE(ReadFile(board / "RA.LOG").find("zOMBREL pAGER"), std::string::npos);
    EXPECT_NE(ReadFile(door / "ZOMB.LOG").find("---\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(door / "NOPAGE.DAT"));
    EXPECT_EQ(Snapshot(root_ / otherBoard / "board"), untouchedBoard);
    EXPECT_EQ(Snapshot(root_ / otherDoor / "door"), untouchedDoor);
    fs::remove(board / "RA.LOG");
    fs::remove(door / "ZOMB.LOG");
  }
}

// A board of one line started from elsewhere (RA names its directory): its CONFIG.RA puts the
// caller's record under C:\CSA\BOARD\ in capitals, which RA's spelling decides.
TEST_F(LetterCaseEndToEnd, TheBoardDirectoryInRaDecides) {
  MakeBoard(root_ / "csa" / "board", "Lena Lower", false);
  fs::create_directories(root_ / "node1");
  const fs::path board = root_ / "csa" / "board";
  const Tree untouched = Snapshot(root_ / "csA");
  const std::string record = ReadFile(board / "EXITINFO.BBS");
  {
    CallerLine caller;
    auto door =
        StartDoor(caller, root_ / "node1", root_ / "csa" / "door", {{"RA", board.string()}});
    RunWithoutAReason(caller, *door);
  }
  ExpectRecordWrittenBack(record, ReadFile(board / "EXITINFO.BBS"));
  EXPECT_EQ(Snapshot(root_ / "csA"), untouched);
}

// Nothing the door was given passes through csA or csa (a directory on a given path, such as
// the door's csa/door, would decide): C:\CSA\BOARD\EXITINFO.BBS is a record that cannot be
// opened, as if it were missing, and stderr names the two directories.
TEST_F(LetterCaseEndToEnd, WhereNothingDecidesTheFileCannotBeOpened) {
  // A board of one line: the record is in the board's directory. The missing record to compare
  // with is a node's own.
  MakeBoard(root_ / "node1", "Nina Node", false);
  MakeBoard(root_ / "node2", "Nina Node", true);
  fs::remove(root_ / "node2" / "EXITINFO.BBS");
  fs::copy(fs::path(SOURCE_ROOT) / "share", root_ / "door", fs::copy_options::recursive);
  const Tree before = Snapshot(root_.Path());
  const ProcessResult missing = [&] {
    CallerLine caller;
    return StartDoor(caller, root_ / "node2", root_ / "door")->Wait();
  }();
  ASSERT_FALSE(missing.timedOut);
  ASSERT_NE(missing.err.find("Error opening EXITINFO.BBS! (READ)"), std::string::npos)
      << missing.err;
  CallerLine caller;
  const ProcessResult clash = StartDoor(caller, root_ / "node1", root_ / "door")->Wait();
  ASSERT_FALSE(clash.timedOut) << "the door did not end";
  EXPECT_EQ(clash.exited, missing.exited);
  EXPECT_EQ(clash.code, missing.code);
  EXPECT_NE(clash.err.find("Error opening EXITINFO.BBS! (READ)"), std::string::npos) << clash.err;
  EXPECT_NE(clash.err.find("csA, csa in " + root_.Path().string() +
                           ": each is CSA letter case aside and none is spelled so"),
            std::string::npos)
      << clash.err;
  const Tree after = Snapshot(root_.Path());
  for (const auto& [file, bytes] : before) {
    if (file.starts_with("cs")) {
      EXPECT_EQ(after.at(file), bytes) << file;
    }
  }
}

// A file's own name in two other spellings and none in the one asked for: the caller's record
// is a start failure as a missing one is; the pager's log is a run-time failure on the pager's
// file (the record still goes back), and no third spelling is made.
TEST_F(LetterCaseEndToEnd, AFileInTwoOtherSpellingsIsOneThatCannotBeOpened) {
  const fs::path board = root_ / "csa" / "board";
  const fs::path door = root_ / "csa" / "door";
  const std::string record = ReadFile(board / "EXITINFO.BBS");
  fs::rename(board / "EXITINFO.BBS", board / "ExitInfo.Bbs");
  fs::copy(board / "ExitInfo.Bbs", board / "exitinfo.bbs");
  {
    CallerLine caller;
    const ProcessResult result = StartDoor(caller, board, door)->Wait();
    ASSERT_FALSE(result.timedOut) << "the door did not end";
    EXPECT_NE(result.err.find("Error opening EXITINFO.BBS! (READ)"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("ExitInfo.Bbs, exitinfo.bbs in " + board.string() +
                              ": each is EXITINFO.BBS letter case aside"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(board / "ExitInfo.Bbs"), record);
    EXPECT_EQ(ReadFile(board / "exitinfo.bbs"), record);
    EXPECT_FALSE(fs::exists(board / "EXITINFO.BBS"));
  }
  fs::remove(board / "exitinfo.bbs");
  fs::rename(board / "ExitInfo.Bbs", board / "EXITINFO.BBS");
  fs::remove(door / "ZOMB.LOG");  // made by the first run
  WriteFile(door / "Zomb.Log", "one\r\n");
  WriteFile(door / "zomb.log", "two\r\n");
  CallerLine caller;
  const ProcessResult result = StartDoor(caller, board, door)->Wait();
  ASSERT_FALSE(result.timedOut) << "the door did not end";
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 2) << result.err;
  EXPECT_NE(ReadFile(board / "RA.LOG").find("Runtime error 2 at "), std::string::npos);
  EXPECT_NE(result.err.find("Zomb.Log, zomb.log in " + door.string()), std::string::npos)
      << result.err;
  ExpectOnlyTheRunsFieldsDiffer(record, ReadFile(board / "EXITINFO.BBS"));
  EXPECT_EQ(ReadFile(door / "Zomb.Log"), "one\r\n");
  EXPECT_EQ(ReadFile(door / "zomb.log"), "two\r\n");
  EXPECT_FALSE(fs::exists(door / "ZOMB.LOG"));
}

}  // namespace
}  // namespace nimb::test
