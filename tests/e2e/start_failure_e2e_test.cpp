// The built program where its start fails, as a board of today hears it and as the sysop sees
// it: every start that cannot go on ends with exit code 1 (a board logs 0 as success), shows
// the system's own message byte for byte and the plain line that says why, on stderr and on the
// sysop's terminal also when stderr goes elsewhere, and leaves the board as it was: the
// caller's record unwritten, no call in the logs, no USERDOES.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/log_lines.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/process.h"
#include "harness/tmux_session.h"
#include "harness/unprivileged.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// A remote caller's RemoteAccess board; drive C: is the board's directory.
constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1}
})";

// A board of today's that gives a DOOR.SYS for a caller on COM1.
constexpr const char* kDoorSysCaller =
    R"({"caller": {"name": "Jane Caller", "connection": "serial", "port": 1}})";

enum class Board { kNone, kRemoteAccess, kDoorSys };

// Where the door's system log is: the board's RA.LOG, or the door's own NIMB.LOG.
enum class SystemLog { kBoards, kDoors };

struct StartFailure {
  const char* name;
  Board board;
  // Spoils the site once it is made (the door installed, the board written).
  std::function<void(DoorSite&)> spoil;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> env;  // {root}, {board}, {door} stand for the places
  // What stderr holds, whole, line by line: the system's message, then the sysop's line.
  std::vector<std::string> said;
  SystemLog log;
  // The system log's lines after the run, without their stamps; empty: no log at all.
  std::vector<std::string> logged;
  // The door runs as a user whom permissions bind (root sees through them).
  bool unprivileged = false;
  // The door starts in this directory below the site's root in place of the board's.
  const char* startIn = nullptr;
};

void PrintTo(const StartFailure& c, std::ostream* os) {
  *os << c.name;
}

// The DOS form the door shows a host directory in when no drive maps it.
std::string DosForm(const fs::path& dir) {
  std::string dos = dir.string();
  for (char& c : dos) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return dos;
}

std::string Placed(std::string text, const DoorSite& site) {
  const fs::path root = site.Board().parent_path();
  const std::pair<std::string, std::string> places[] = {{"{board}", site.Board().string()},
                                                        {"{door}", site.Door().string()},
                                                        {"{DOSDOOR}", DosForm(site.Door())},
                                                        {"{root}", root.string()}};
  for (const auto& [marker, path] : places) {
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
      text.replace(at, marker.size(), path);
      at += path.size();
    }
  }
  return text;
}

// Every file of a directory (not the directories in it) with its bytes.
std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

// The rows a terminal 80 columns wide shows the lines in, as tmux gives them back: trailing
// blanks and blank rows left out (the bell's too).
std::vector<std::string> AsTerminalRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  const auto keep = [&rows](std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (!row.empty()) rows.push_back(std::move(row));
  };
  for (const std::string& line : lines) {
    std::string row;
    int columns = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
      const auto byte = static_cast<unsigned char>(line[at]);
      if (byte < 0x20) continue;
      // A UTF-8 character is one column wide here; its continuation bytes take none.
      const bool starts = (byte & 0xC0) != 0x80;
      if (starts && columns == kTerminalColumns) {
        keep(std::exchange(row, {}));
        columns = 0;
      }
      row += line[at];
      if (starts) ++columns;
    }
    keep(std::move(row));
  }
  return rows;
}

class StartFailureEndToEnd : public ::testing::TestWithParam<StartFailure> {
 protected:
  void SetUp() override {
    const StartFailure& c = GetParam();
    // The cases name the unprivileged user and root as owners: only root can set them up.
    if (c.unprivileged && (!RunningAsRoot() || !fs::exists(kSetpriv))) {
      GTEST_SKIP() << "not root, or no setpriv";
    }
    MakeSite(site_);
  }

  void MakeSite(DoorSite& site) {
    const StartFailure& c = GetParam();
    site.InstallDoor();
    if (c.board == Board::kRemoteAccess) site.MakeBoard(kBoard);
    if (c.board == Board::kDoorSys) site.MakeDropFileBoard("--doorsys", kDoorSysCaller);
    fs::create_directories(site.Board());
    if (c.startIn) fs::create_directories(site.Board().parent_path() / c.startIn);
    if (c.unprivileged) {
      // The site's root is the test's own (mode 0700): the door's user must be able to enter it.
      fs::permissions(site.Board().parent_path(),
                      fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
      GiveToUnprivileged(site.Board());
      GiveToUnprivileged(site.Door());
      if (c.startIn) GiveToUnprivileged(site.Board().parent_path() / c.startIn);
    }
    if (c.spoil) c.spoil(site);
  }

  // The door as the board starts it: through a shell that leaves it no descriptor above the
  // standard streams (so fd:3 is closed, whatever the test has open) and, for the sysop's
  // terminal, sends its stderr to a file; as the unprivileged user where the case says so.
  std::vector<std::string> Command(const DoorSite& site, const std::string& stderrFile) const {
    const StartFailure& c = GetParam();
    std::string script = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-";
    if (!stderrFile.empty()) script += " 2>'" + stderrFile + "'";
    script += "; exec \"$@\"";
    std::vector<std::string> argv{"/bin/sh", "-c", script, "sh"};
    if (c.unprivileged) {
      argv.insert(argv.end(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    argv.push_back(ZOMBREL_BINARY);
    for (const std::string& argument : c.arguments) argv.push_back(Placed(argument, site));
    return argv;
  }

  std::map<std::string, std::string> Environment(const DoorSite& site) const {
    std::map<std::string, std::string> env = site.DoorEnvironment();
    for (const auto& [name, value] : GetParam().env) env[name] = Placed(value, site);
    return env;
  }

  std::string Directory(const DoorSite& site) const {
    const StartFailure& c = GetParam();
    return (c.startIn ? site.Board().parent_path() / c.startIn : site.Board()).string();
  }

  std::vector<std::string> Said(const DoorSite& site) const {
    std::vector<std::string> said;
    for (const std::string& line : GetParam().said) said.push_back(Placed(line, site));
    return said;
  }

  // Nothing of a call was written: the board's files as they were but for the system log,
  // which holds only the sysop's lines, no USERDOES, no run in ZOMB.LOG.
  void ExpectNothingWritten(const DoorSite& site,
                            const std::map<std::string, std::string>& boardBefore) {
    const StartFailure& c = GetParam();
    const char* logName = c.log == SystemLog::kBoards ? "RA.LOG" : "NIMB.LOG";
    std::map<std::string, std::string> boardAfter = FilesIn(site.Board());
    const fs::path logPath = (c.log == SystemLog::kBoards ? site.Board() : site.Door()) / logName;
    boardAfter.erase("RA.LOG");
    EXPECT_EQ(boardAfter, boardBefore) << "a board file was written";
    std::vector<std::string> expected;
    for (const std::string& line : c.logged) {
      expected.push_back("> DD-Mmm HH:MM:SS RA01 " + Placed(line, site));
    }
    EXPECT_EQ(LogLines(ReadFile(logPath)), expected) << logPath;
    EXPECT_EQ(ReadFile(site.Door() / "ZOMB.LOG"), "") << "a run was logged in ZOMB.LOG";
  }

  DoorSite site_;
};

TEST_P(StartFailureEndToEnd, ExitsOneWithItsMessageAndWritesNothing) {
  const std::map<std::string, std::string> boardBefore = FilesIn(site_.Board());
  ProcessOptions options;
  options.directory = Directory(site_);
  options.env = Environment(site_);
  options.env.emplace("NIMB_CONSOLE", "none");
  const ProcessResult result = ChildProcess(Command(site_, ""), options).Wait();
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_EQ(result.out, "");
  std::string said;
  for (const std::string& line : Said(site_)) said += line + "\n";
  EXPECT_EQ(result.err, said);
  ExpectNothingWritten(site_, boardBefore);
}

// At the sysop's terminal with stderr going to the board's log: the same lines stay on the
// terminal once the door has given it back.
TEST_P(StartFailureEndToEnd, StaysOnTheSysopsTerminal) {
  NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
  TmuxSession sysop;
  const fs::path stderrFile = site_.Board().parent_path() / "door-stderr.txt";
  const std::map<std::string, std::string> boardBefore = FilesIn(site_.Board());
  sysop.Start(Command(site_, stderrFile.string()), Directory(site_), Environment(site_));
  ASSERT_EQ(sysop.WaitForExit(), 1);
  const std::vector<std::string> said = Said(site_);
  std::string saidText;
  for (const std::string& line : said) saidText += line + "\n";
  EXPECT_EQ(ReadFile(stderrFile), saidText);
  EXPECT_EQ(sysop.Lines(), AsTerminalRows(said));
  ExpectNothingWritten(site_, boardBefore);
}

const std::string kNoBoardFix =
    ", and found none: start it in the node's directory, set RA to the board's system "
    "directory, or name the drop file with --dropfile.";

INSTANTIATE_TEST_SUITE_P(
    Starts, StartFailureEndToEnd,
    ::testing::Values(
        StartFailure{"NoBoard",
                     Board::kNone,
                     nullptr,
                     {},
                     {},
                     {" \u25A0 No BBS system detected, halting !",
                      "The door looks for CONFIG.RA, the configuration of a RemoteAccess 2.x "
                      "board, in {board} (the current directory) and in the RA directory (RA is "
                      "not set), then for DOOR32.SYS, DOOR.SYS or DORINFO1.DEF in {board}" +
                          kNoBoardFix},
                     SystemLog::kBoards,
                     {}},
        StartFailure{"DropFileMissing",
                     Board::kNone,
                     nullptr,
                     {"--dropfile", "{root}/nowhere/DOOR.SYS"},
                     {},
                     {" \u25A0 No BBS system detected, halting !",
                      "The drop file {root}/nowhere/DOOR.SYS (--dropfile or NIMB_DROPFILE) is "
                      "not there: name the file the board writes for the door."},
                     SystemLog::kBoards,
                     {}},
        StartFailure{"DropFileIsADirectory",
                     Board::kNone,
                     [](DoorSite& site) { fs::create_directory(site.Board() / "DOOR.SYS"); },
                     {"--dropfile", "{board}/DOOR.SYS"},
                     {},
                     {" \u25A0 No BBS system detected, halting !",
                      "The drop file {board}/DOOR.SYS (--dropfile or NIMB_DROPFILE) cannot be "
                      "read: DOOR.SYS in {board}: a directory, not a file [C:\\DOOR.SYS]; name "
                      "the file the board writes for the door."},
                     SystemLog::kBoards,
                     {}},
        StartFailure{"DieZombCfgMissing",
                     Board::kRemoteAccess,
                     [](DoorSite& site) { fs::remove(site.Door() / "DIE_ZOMB.CFG"); },
                     {},
                     {},
                     {"", "Error! {DOSDOOR}\\DIE_ZOMB.CFG not found!..  ",
                      "DIE_ZOMB.CFG is not in {door}, the door directory NIMB_DOORDIR names: "
                      "make it with 'nimbtool newdoor {door}'."},
                     SystemLog::kBoards,
                     {}},
        StartFailure{"ExitInfoIsADirectory",
                     Board::kRemoteAccess,
                     [](DoorSite& site) {
                       fs::remove(site.Board() / "EXITINFO.BBS");
                       fs::create_directory(site.Board() / "EXITINFO.BBS");
                     },
                     {},
                     {},
                     {"\u25A0 Error opening EXITINFO.BBS! (READ)",
                      "EXITINFO.BBS in {board}: a directory, not a file [C:\\EXITINFO.BBS]; the "
                      "board writes the caller's record there before it starts a door."},
                     SystemLog::kBoards,
                     {"EXITINFO.BBS in {board}: a directory, not a file [C:\\EXITINFO.BBS]; the "
                      "board writes the caller's record there before it starts a door."}},
        StartFailure{"ExitInfoUnreadable",
                     Board::kRemoteAccess,
                     [](DoorSite& site) { chmod((site.Board() / "EXITINFO.BBS").c_str(), 0); },
                     {},
                     {},
                     {"\u25A0 Error opening EXITINFO.BBS! (READ)",
                      "EXITINFO.BBS in {board}: permission denied: user nobody may not read it "
                      "(mode 0000, owner nobody) [C:\\EXITINFO.BBS]; the board writes the "
                      "caller's record there before it starts a door."},
                     SystemLog::kBoards,
                     {"EXITINFO.BBS in {board}: permission denied: user nobody may not read it "
                      "(mode 0000, owner nobody) [C:\\EXITINFO.BBS]; the board writes the "
                      "caller's record there before it starts a door."},
                     true},
        StartFailure{"IncompatibleVersion",
                     Board::kNone,
                     [](DoorSite& site) {
                       site.MakeBoard(
                           R"({"config": {"Version": 256, "SystemPath": "C:\\",
                                          "LogFileName": "C:\\RA.LOG"}})");
                     },
                     {},
                     {},
                     {" \u25A0 Incompatible Remote Access version",
                      "CONFIG.RA says RemoteAccess 1.00; the door needs the configuration of "
                      "RemoteAccess 2.00 or later."},
                     SystemLog::kBoards,
                     {"CONFIG.RA says RemoteAccess 1.00; the door needs the configuration of "
                      "RemoteAccess 2.00 or later."}},
        // Both names the door tries for CONFIG.RA are one file here: its cause is said once,
        // and the halt that follows claims no search that found nothing.
        StartFailure{"ConfigRaUnreadable",
                     Board::kRemoteAccess,
                     [](DoorSite& site) { chmod((site.Board() / "CONFIG.RA").c_str(), 0); },
                     {},
                     {},
                     {"\u25A0 Error opening CONFIG.RA!",
                      "CONFIG.RA in {board}: permission denied: user nobody may not read it "
                      "(mode 0000, owner nobody) [C:\\Config.Ra]",
                      " \u25A0 No BBS system detected, halting !"},
                     SystemLog::kBoards,
                     {},
                     true},
        StartFailure{"RaDirectoryNotEntered",
                     Board::kRemoteAccess,
                     [](DoorSite& site) {
                       chown(site.Board().c_str(), 0, 0);
                       chmod(site.Board().c_str(), 0700);
                     },
                     {},
                     {{"RA", "C:\\"}},
                     {" \u25A0 No BBS system detected, halting !",
                      "The door looks for CONFIG.RA, the configuration of a RemoteAccess 2.x "
                      "board, in {root}/node (the current directory) and in {board} [C:\\] (the "
                      "RA directory), then for DOOR32.SYS, DOOR.SYS or DORINFO1.DEF in "
                      "{root}/node, and was refused: CONFIG.RA in {board}: permission denied: "
                      "user nobody may not enter {board} (mode 0700, owner root) "
                      "[C:\\CONFIG.RA]."},
                     SystemLog::kBoards,
                     {},
                     true,
                     "node"},
        StartFailure{"ConsoleSocketDirectoryOthersMayEnter",
                     Board::kRemoteAccess,
                     [](DoorSite& site) {
                       fs::create_directories(site.Door() / "open");
                       chmod((site.Door() / "open").c_str(), 0755);
                     },
                     {},
                     {{"NIMB_CONSOLE_SOCKET", "{door}/open/node*N.sock"}},
                     {"\u25A0 Error opening the sysop console!",
                      "The sysop console's directory {door}/open may be entered by others "
                      "(mode 0755): make it 0700 (chmod 700 {door}/open); NIMB_CONSOLE_SOCKET "
                      "must lie in a directory of the door's user alone."},
                     SystemLog::kBoards,
                     {"The sysop console's directory {door}/open may be entered by others "
                      "(mode 0755): make it 0700 (chmod 700 {door}/open); NIMB_CONSOLE_SOCKET "
                      "must lie in a directory of the door's user alone."}},
        StartFailure{"LineWillNotOpen",
                     Board::kRemoteAccess,
                     nullptr,
                     {},
                     {{"NIMB_COM1", "/nonexistent/tty"}},
                     {"Unable to initialize fossil driver!!",
                      "NIMB_COM1=/nonexistent/tty: no such device; name the caller's serial or "
                      "pty device, fd:N or stdio",
                      "\a\a\a"},
                     SystemLog::kBoards,
                     {"NIMB_COM1=/nonexistent/tty: no such device; name the caller's serial or "
                      "pty device, fd:N or stdio"}},
        // The door's own files take the lowest free numbers: the check does not see them.
        StartFailure{"LineOnADescriptorThatIsClosed",
                     Board::kRemoteAccess,
                     nullptr,
                     {},
                     {{"NIMB_COM1", "fd:3"}},
                     {"Unable to initialize fossil driver!!",
                      "NIMB_COM1=fd:3: descriptor 3 is not open in the door; the board must start "
                      "the door with the caller's connection open as descriptor 3",
                      "\a\a\a"},
                     SystemLog::kBoards,
                     {"NIMB_COM1=fd:3: descriptor 3 is not open in the door; the board must start "
                      "the door with the caller's connection open as descriptor 3"}},
        // A drop-file board's log holds which file the door read, but no call.
        StartFailure{"DropFileBoardsLineWillNotOpen",
                     Board::kDoorSys,
                     nullptr,
                     {},
                     {{"NIMB_COM1", "/nonexistent/tty"}},
                     {"Unable to initialize fossil driver!!",
                      "NIMB_COM1=/nonexistent/tty: no such device; name the caller's serial or "
                      "pty device, fd:N or stdio",
                      "\a\a\a"},
                     SystemLog::kDoors,
                     {"Caller from {board}/DOOR.SYS",
                      "NIMB_COM1=/nonexistent/tty: no such device; name the caller's serial or "
                      "pty device, fd:N or stdio"}},
        StartFailure{"SystemLogInADirectoryThatIsNotThere",
                     Board::kDoorSys,
                     [](DoorSite& site) {
                       WriteFile(site.Door() / "nimb.toml",
                                 "[log]\npath = \"" +
                                     (site.Board().parent_path() / "logs/door.log").string() +
                                     "\"\n");
                     },
                     {},
                     {},
                     {"\u25A0 {door}/nimb.toml line 2: log.path \"{root}/logs/door.log\" is in a "
                      "directory that does not exist: {root}/logs"},
                     SystemLog::kDoors,
                     {}},
        StartFailure{"UnknownDropFile",
                     Board::kNone,
                     [](DoorSite& site) { WriteFile(site.Board() / "CALLER.TXT", "Jane\r\n"); },
                     {"--dropfile", "{board}/CALLER.TXT"},
                     {},
                     {"\u25A0 Unknown drop file: C:\\CALLER.TXT",
                      "The drop file {board}/CALLER.TXT has a name the door does not know: it "
                      "reads DOOR32.SYS, DOOR.SYS and DORINFO1.DEF, and tells them apart by their "
                      "names."},
                     SystemLog::kBoards,
                     {}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
