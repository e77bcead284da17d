// The built program as a sysop meets it in the first hour: the command lines boards write, and
// the mistakes of a first set-up (no board where the door starts, a malformed DIE_ZOMB.CFG, a
// screen missing, a door directory the door cannot write). The system's own messages stay as
// they are; beside each the sysop finds one plain line on stderr and in the board's system log
// that names the file and the cause. Nothing is lost: where the record was read, it goes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/test_board.h"
#include "harness/unprivileged.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1}
})";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- command lines ----

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int code;
  const char* out;  // a part of what stdout shows; "" for nothing at all
  const char* err;  // the whole of stderr
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineEndToEnd : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineEndToEnd, AnswersWithoutRunningTheDoor) {
  DoorSite site;
  site.InstallDoor();
  site.MakeBoard(kBoard);
  const std::string record = site.BoardFile("EXITINFO.BBS");
  CallerLine caller;
  const ProcessResult result = site.StartDoor(caller, {}, GetParam().arguments)->Wait();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, GetParam().code);
  if (*GetParam().out == '\0') {
    EXPECT_EQ(result.out, "");
  } else {
    EXPECT_TRUE(Contains(result.out, GetParam().out)) << result.out;
  }
  EXPECT_EQ(result.err, GetParam().err);
  // The door never ran: the caller's record and the system log are untouched.
  EXPECT_EQ(site.BoardFile("EXITINFO.BBS"), record);
  EXPECT_FALSE(fs::exists(site.Board() / "RA.LOG"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineEndToEnd,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, "usage: zombrel [--help | --version]", ""},
        CommandLineCase{"ShortHelp", {"-h"}, 0, "NIMB_DOORDIR", ""},
        CommandLineCase{"Version", {"--version"}, 0, "zombrel " ZOMBREL_VERSION " (nimb", ""},
        // Help wins wherever it stands among arguments the board passes.
        CommandLineCase{"HelpAfterArguments", {"3", "--help"}, 0, "usage: zombrel", ""},
        CommandLineCase{"UnknownOption",
                        {"--bogus"},
                        2,
                        "",
                        "zombrel: unknown option --bogus (zombrel --help lists the options)\n"},
        CommandLineCase{"DropFileWithoutItsPath",
                        {"--dropfile"},
                        2,
                        "",
                        "zombrel: --dropfile needs a value (zombrel --help lists the options)\n"},
        CommandLineCase{"ShortDropFileWithoutItsPath",
                        {"-D"},
                        2,
                        "",
                        "zombrel: -D needs a value (zombrel --help lists the options)\n"},
        CommandLineCase{"UnknownShortOption",
                        {"1", "-x"},
                        2,
                        "",
                        "zombrel: unknown option -x (zombrel --help lists the options)\n"}),
    [](const auto& test) { return std::string(test.param.name); });

struct BoardArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* noted;  // as the system log notes them
};

void PrintTo(const BoardArgumentsCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardArgumentsEndToEnd : public ::testing::TestWithParam<BoardArgumentsCase> {};

TEST_P(BoardArgumentsEndToEnd, RunTheDoorAndAreNotedOnce) {
  DoorSite site;
  site.InstallDoor();
  site.MakeBoard(kBoard);
  const std::string record = site.BoardFile("EXITINFO.BBS");
  CallerLine caller;
  auto door = site.StartDoor(caller, {}, GetParam().arguments);
  ASSERT_TRUE(WaitForReasonField(caller)) << "the door did not come up";
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;
  ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  const std::string log = site.BoardFile("RA.LOG");
  const std::string line = std::string("Command line arguments ignored: ") + GetParam().noted;
  EXPECT_TRUE(Contains(log, line + "\r\n")) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "noted more than once";
}

INSTANTIATE_TEST_SUITE_P(
    Board, BoardArgumentsEndToEnd,
    ::testing::Values(BoardArgumentsCase{"NodeNumber", {"1"}, "1"},
                      BoardArgumentsCase{"NodeAndName", {"3", "Fred"}, "3 Fred"},
                      BoardArgumentsCase{"NodeMarker", {"*N", "-1", "-"}, "*N -1 -"},
                      BoardArgumentsCase{"AfterTheEndOfOptions", {"--", "--odd"}, "--odd"},
                      // Many doors take the node and the caller's handle so: the door has both
                      // from the board's files.
                      BoardArgumentsCase{"NodeAndHandleOptions",
                                         {"-N", "2", "-H", "Bob Brown"},
                                         "-N 2 -H Bob Brown"},
                      BoardArgumentsCase{"NodeAndHandleGlued", {"-N2", "-HBob"}, "-N2 -HBob"},
                      BoardArgumentsCase{"NodeOptionLast", {"1", "-N"}, "1 -N"},
                      // On a RemoteAccess board a drop file among the arguments changes nothing.
                      BoardArgumentsCase{
                          "DropFileOnARemoteAccessBoard", {"DORINFO1.DEF", "3"}, "DORINFO1.DEF 3"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- a first set-up's mistakes ----

struct SetUpMistake {
  const char* name;
  // Spoils the door's or the board's files; the board is made first unless `noBoard`.
  std::function<void(DoorSite&)> spoil;
  bool noBoard;
  // The caller gets as far as the reason prompt and answers it with Enter.
  bool reachesTheReason;
  int code;
  // The sysop's line, as stderr shows it: {door} and {board} stand for the host directories.
  const char* explained;
  bool inSystemLog;
};

void PrintTo(const SetUpMistake& c, std::ostream* os) {
  *os << c.name;
}

std::string WithDirectories(std::string text, const DoorSite& site) {
  for (const auto& [marker, path] :
       {std::pair<std::string, std::string>{"{door}", site.Door().string()},
        {"{board}", site.Board().string()}}) {
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
      text.replace(at, marker.size(), path);
    }
  }
  return text;
}

class SetUpMistakeEndToEnd : public ::testing::TestWithParam<SetUpMistake> {};

TEST_P(SetUpMistakeEndToEnd, IsNamedWithItsCause) {
  const SetUpMistake& mistake = GetParam();
  DoorSite site;
  site.InstallDoor();
  if (!mistake.noBoard) site.MakeBoard(kBoard);
  if (mistake.spoil) mistake.spoil(site);
  const std::string record = mistake.noBoard ? "" : site.BoardFile("EXITINFO.BBS");
  CallerLine caller;
  auto door = site.StartDoor(caller);
  if (mistake.reachesTheReason) {
    ASSERT_TRUE(WaitForReasonField(caller)) << "the door did not come up";
    caller.Type("\r");
  }
  const ProcessResult result = door->Wait();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, mistake.code) << result.err;
  const std::string explained = WithDirectories(mistake.explained, site);
  EXPECT_TRUE(Contains(result.err, explained + "\n")) << result.err;
  if (mistake.inSystemLog) {
    EXPECT_TRUE(Contains(site.BoardFile("RA.LOG"), explained + "\r\n")) << site.BoardFile("RA.LOG");
  }
  if (!mistake.noBoard) ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
}

void ReplaceFirstLine(const fs::path& file, const std::string& line) {
  std::string text = ReadFile(file);
  text.replace(0, text.find("\r\n"), line);
  WriteFile(file, text);
}

INSTANTIATE_TEST_SUITE_P(
    FirstHour, SetUpMistakeEndToEnd,
    ::testing::Values(
        SetUpMistake{"NoBoard", nullptr, true, false, 1,
                     "The door looks for CONFIG.RA, the configuration of a RemoteAccess 2.x "
                     "board, in {board} (the current directory) and in the RA directory (RA is "
                     "not set), then for DOOR32.SYS, DOOR.SYS or DORINFO1.DEF in {board}, and "
                     "found none: start it in the node's directory, set RA to the board's system "
                     "directory, or name the drop file with --dropfile.",
                     false},
        SetUpMistake{"MalformedConfigLine",
                     [](DoorSite& site) { ReplaceFirstLine(site.Door() / "DIE_ZOMB.CFG", "12a"); },
                     false, false, 106,
                     "DIE_ZOMB.CFG in {door}: line 1 \"12a\" is not a whole number from -32768 to "
                     "32767",
                     true},
        SetUpMistake{"MissingMainScreen",
                     [](DoorSite& site) { fs::remove(site.Door() / "ANSIS" / "ZOMBAIN.ANS"); },
                     false, true, 0,
                     "The pager's screen ZOMBAIN.ANS in {door}/ANSIS: not found or not readable; "
                     "the caller saw nothing in its place.",
                     true},
        // As root no permission stops a write: a directory in the log's place does.
        SetUpMistake{"DoorLogNotWritable",
                     [](DoorSite& site) { fs::create_directory(site.Door() / "ZOMB.LOG"); }, false,
                     false, 5, "ZOMB.LOG in {door}: a directory, not a file", true}),
    [](const auto& test) { return std::string(test.param.name); });

// A door directory the door's user may not write: the run-time failure names the one cause,
// the directory and its permission. Root writes anywhere: the door runs as the unprivileged
// user, the board being that user's and the door directory root's.
TEST(DoorDirectoryEndToEnd, NotWritableIsNamedWithItsPermission) {
  if (!RunningAsRoot() || !fs::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "not root, or no setpriv";
  }
  DoorSite site;
  site.InstallDoor();
  // A local caller: the door's user may open no line of the test's.
  site.MakeBoard(R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Jane Caller", "BaudRate": 0, "Attribute1": 8}
  })");
  const std::string record = site.BoardFile("EXITINFO.BBS");
  fs::permissions(site.Board().parent_path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(site.Door(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  GiveToUnprivileged(site.Board());
  ProcessOptions options;
  options.directory = site.Board().string();
  options.env = site.DoorEnvironment();
  options.env["NIMB_CONSOLE"] = "none";
  const ProcessResult result = RunProcess(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ZOMBREL_BINARY},
      options);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 5) << result.err;
  const std::string cause = "ZOMB.LOG in " + site.Door().string() +
                            ": permission denied: user nobody may not create files in " +
                            site.Door().string() + " (mode 0755, owner root)";
  EXPECT_TRUE(Contains(result.err, "\n" + cause + "\n")) << result.err;
  EXPECT_TRUE(Contains(site.BoardFile("RA.LOG"), " " + cause + "\r\n")) << site.BoardFile("RA.LOG");
  ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
}

}  // namespace
}  // namespace nimb::test
