// nimbtool check through the real program: a board made by mkboard with a door directory made by
// newdoor is described without a problem, and each common mistake is named on a line of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "harness/temp_dir.h"
#include "harness/unprivileged.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// Runs the built nimbtool in a scratch directory and judges it by its exit code and printed lines.
// A test makes a good site with mkboard and newdoor, or a board holding only a drop file, changes
// one thing in it, and runs the check. RunIn does the running and returns a ToolRun; ProblemLines
// picks out the lines that report mistakes. The expected codes are 0 for a site without problems,
// even with warnings, 1 for a problem found and 2 for an option that cannot be understood. The
// access tests run the check as another user and need root to prepare the files.
struct ToolRun {
  // Stays -1 when the command could not be started or did not exit by itself, so it never matches
  // an expected exit code.
  int code = -1;
  std::string output;
};

// Runs a shell command line in `dir`, stdout and stderr together.
ToolRun RunIn(const fs::path& dir, const std::string& command) {
  // The settings named here are removed so that the environment of whoever runs the tests cannot
  // change the result. The command follows env directly, so a test can put assignments such as
  // NIMB_COM1=STDIO in front of the program and env sets them for that run. The command is shell
  // text and is not quoted here.
  const std::string line = "cd '" + dir.string() +
                           "' && env -u RA -u NIMB_DROPFILE -u NIMB_COM1 -u NIMB_CHARSET " +
                           command + " 2>&1";
  ToolRun run;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  // Called only after the output has been read to its end, as a program facing a full pipe would
  // wait and never finish. The result is a wait status, from which the exit code has to be taken.
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The path comes from the build as a macro, so the tests run the program that was built with them.
const std::string kNimbtool = NIMBTOOL_BINARY;

// Returns the problem lines in their order, each closed with a line feed. Callers can therefore
// count mistakes by counting line feeds, and an empty result means there were none.
std::string ProblemLines(const std::string& output) {
  std::string problems;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    // On a last line without a line feed, end is npos and the length runs past the text; substr
    // cuts it to what is there, and the loop stops below.
    const std::string line = output.substr(start, end - start);
    if (line.starts_with("PROBLEM: ")) problems += line + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return problems;
}

// One mistake and what the check must say of it. NimbtoolCheck looks for the problem text inside
// the line, while NimbtoolCheckAccess compares it as the whole line after the PROBLEM mark, with
// {root} standing for the site's directory.
struct CheckCase {
  // Also becomes the last part of the test's name, so it may hold letters and digits only and must
  // be unique within its suite.
  const char* name;
  // Spoils the good site in the scratch directory (board/ and door/).
  std::function<void(const fs::path&)> spoil;
  const char* problem;  // a text the first problem line holds
  // What the door says in a second line, which is a problem line of its own: its message and
  // then the plain line.
  const char* secondLine = nullptr;
};

// GoogleTest finds this function by its name and prints the case with it; without it a failure
// would show the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds the eleven lines of a DOOR32.SYS. The first two, communication type and handle, are
// passed as text so that a case can put a word or an unknown type there; the rest stays valid, and
// the node number comes last.
std::string Door32(const char* commType, const char* handle) {
  return std::string(commType) + "\r\n" + handle +
         "\r\n38400\r\nA BBS\r\n1\r\nJane Caller\r\nJane\r\n50\r\n60\r\n1\r\n1\r\n";
}

void MakeDropBoard(const fs::path& root, const std::string& door32) {
  // Everything mkboard made has to go, or the RemoteAccess files would still be there beside the
  // drop file. A board directory that does not exist yet is fine as well.
  fs::remove_all(root / "board");
  fs::create_directories(root / "board");
  WriteFile(root / "board/DOOR32.SYS", door32);
}

void MakeBoardFrom(const fs::path& root, const std::string& description) {
  WriteFile(root / "board.json", description);
  fs::remove_all(root / "board");
  // A failure here is recorded but leaves only this function; the test that called it goes on.
  ASSERT_EQ(RunIn(root, kNimbtool + " mkboard board --from board.json").code, 0);
}

class NimbtoolCheck : public ::testing::TestWithParam<CheckCase> {
 protected:
  // A failed assertion here keeps the test body from running, so no case is judged on a site that
  // was not made.
  void SetUp() override {
    ASSERT_EQ(RunIn(site_.Path(), kNimbtool + " mkboard board").code, 0);
    ASSERT_EQ(RunIn(site_.Path(), kNimbtool + " newdoor door").code, 0);
  }
  ToolRun Check() { return RunIn(site_.Path(), kNimbtool + " check board door"); }

  TempDir site_;
};

TEST_P(NimbtoolCheck, NamesTheMistakeInLinesOfItsOwn) {
  const CheckCase& c = GetParam();
  c.spoil(site_.Path());
  const ToolRun run = Check();
  EXPECT_EQ(run.code, 1) << run.output;
  const std::string problems = ProblemLines(run.output);
  // A case without a second text allows exactly one line, so a mistake that sets off further
  // messages fails too.
  EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), c.secondLine ? 2 : 1) << run.output;
  const std::string first = problems.substr(0, problems.find('\n'));
  EXPECT_NE(first.find(c.problem), std::string::npos) << run.output;
  if (c.secondLine) {
    // The search starts behind the first line, so the second text cannot be satisfied by the
    // first.
    EXPECT_NE(problems.substr(first.size()).find(c.secondLine), std::string::npos) << run.output;
  }
  // The number counts mistakes and not lines: a case with two problem lines still reports one
  // problem.
  EXPECT_NE(run.output.find("\n1 problem(s) found\n"), std::string::npos) << run.output;
}

// Each case breaks one thing and names the text that must report it. Version 272 is 0x0110, which
// the check shows as 1.10. The two DOOR32.SYS cases each spoil a different line, so the line
// number in the message has to follow.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, NimbtoolCheck,
    ::testing::Values(
        CheckCase{"NoConfigRa",
                  [](const fs::path& root) {
                    // Leaves an empty board directory: neither a CONFIG.RA nor a drop file is
                    // there to be found.
                    fs::remove_all(root / "board");
                    fs::create_directories(root / "board");
                  },
                  "No BBS system detected", "The door looks for CONFIG.RA"},
        CheckCase{
            "OldConfigRa",
            [](const fs::path& root) { MakeBoardFrom(root, R"({"config": {"Version": 272}})"); },
            "Incompatible Remote Access version", "CONFIG.RA says RemoteAccess 1.10"},
        CheckCase{"UnmappedDrive",
                  [](const fs::path& root) {
                    MakeBoardFrom(root, R"({"config": {"SystemPath": "D:\\RA\\",
                                           "LogFileName": "RA.LOG"}})");
                  },
                  "not mapped: set NIMB_DRIVE_D"},
        CheckCase{"MissingFrame",
                  [](const fs::path& root) { fs::remove(root / "door/ANSIS/7ANIM3.ANS"); },
                  "7ANIM3.ANS is missing"},
        CheckCase{"ShortPagerConfig",
                  [](const fs::path& root) {
                    const std::string text = ReadFile(root / "door/DIE_ZOMB.CFG");
                    std::size_t end = 0;
                    for (int line = 0; line < 14; ++line) end = text.find('\n', end) + 1;
                    WriteFile(root / "door/DIE_ZOMB.CFG", text.substr(0, end));
                  },
                  "is short: it ends before line 15 of 28"},
        CheckCase{"MalformedPagerNumber",
                  [](const fs::path& root) {
                    const std::string text = ReadFile(root / "door/DIE_ZOMB.CFG");
                    WriteFile(root / "door/DIE_ZOMB.CFG",
                              "12x\r\n" + text.substr(text.find('\n') + 1));
                  },
                  "line 1 \"12x"},
        CheckCase{"Door32BadHandle",
                  [](const fs::path& root) { MakeDropBoard(root, Door32("2", "three")); },
                  "DOOR32.SYS line 2"},
        CheckCase{"Door32BadCommType",
                  [](const fs::path& root) { MakeDropBoard(root, Door32("7", "3")); },
                  "DOOR32.SYS line 1"},
        CheckCase{"MisspeltNimbTomlKey",
                  [](const fs::path& root) {
                    MakeDropBoard(root, Door32("2", "5"));
                    // The key is misspelt on purpose, close enough to the real one for the check
                    // to suggest it. The drop file beside it is valid, so this is the one problem.
                    WriteFile(root / "door/nimb.toml", "[log]\nfromat = \"short\"\n");
                  },
                  "log.fromat is not a key of the door's settings; did you mean log.format?"}),
    [](const ::testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });

TEST(NimbtoolCheckGood, DescribesAGoodBoard) {
  TempDir site;
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " mkboard board").code, 0);
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " newdoor door").code, 0);
  const ToolRun run =
      RunIn(site.Path(), "NIMB_SPEAKER=off NIMB_COM2=/dev/null " + kNimbtool + " check board door");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(ProblemLines(run.output), "");
  // The sample's emergency password is warned of (below); nothing else is.
  EXPECT_EQ(run.output.find("WARNING"), run.output.find("WARNING: the emergency password"))
      << run.output;
  // Looks on from just behind the first warning; a second hit would be a warning about something
  // else.
  EXPECT_EQ(run.output.find("WARNING", run.output.find("WARNING") + 1), std::string::npos)
      << run.output;
  // The check prints paths with links resolved, so the expected ones are resolved too; otherwise a
  // temporary directory reached through a link would not match.
  const std::string root = fs::canonical(site.Path()).string();
  for (const std::string& fact :
       {std::string("board: RemoteAccess, CONFIG.RA version 2.00"),
        "caller's record: EXITINFO.BBS from " + root + "/board/EXITINFO.BBS",
        "system log: " + root + "/board/RA.LOG", "door log ZOMB.LOG: " + root + "/door/ZOMB.LOG",
        std::string("line: a local caller"), std::string("paging: the sysop can be paged now"),
        std::string("DIE_ZOMB.CFG: page mode"), std::string("speaker: none, the page is silent"),
        std::string("no problems found")}) {
    EXPECT_NE(run.output.find(fact), std::string::npos) << fact << "\n" << run.output;
  }
}

// A reason field that runs past its row is no mistake the door stops at: the check says what the
// door makes of it, and finds no problem.
TEST(NimbtoolCheckGood, WarnsOfAReasonFieldLongerThanItsRow) {
  TempDir site;
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " mkboard board").code, 0);
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " newdoor door").code, 0);
  const fs::path config = site.Path() / "door/DIE_ZOMB.CFG";
  std::string text = ReadFile(config);
  // The edits below replace digits at fixed places. If the sample's numbers change, the test stops
  // here instead of spoiling some other text.
  ASSERT_TRUE(text.starts_with("12 ")) << text;
  text.replace(0, 2, "20");
  // The line feed in the search ties 56 to the start of a line. The position found is that of the
  // line feed, hence the + 1 in the replacement.
  const std::size_t line8 = text.find("\n56 ");
  ASSERT_NE(line8, std::string::npos) << text;
  text.replace(line8 + 1, 2, "100");
  WriteFile(config, text);
  const ToolRun run = RunIn(site.Path(), "NIMB_SPEAKER=off " + kNimbtool + " check board door");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(ProblemLines(run.output), "");
  EXPECT_NE(run.output.find("\nWARNING: DIE_ZOMB.CFG line 8: a field 100 long from column 20 "
                            "(line 1) runs past its row; the door holds the reason and the "
                            "password to 60 characters, columns 20 to 79\n"),
            std::string::npos)
      << run.output;
}

TEST(NimbtoolCheckGood, DescribesADropFileBoardAndItsLine) {
  TempDir site;
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " newdoor door").code, 0);
  // No mkboard is run here: the drop file is the whole board. Type 2 with handle 5 must be
  // reported as descriptor 5, and node 1 comes from the last line of the file.
  MakeDropBoard(site.Path(), Door32("2", "5"));
  const ToolRun run = RunIn(site.Path(), kNimbtool + " check board door");
  EXPECT_EQ(ProblemLines(run.output), "") << run.output;
  EXPECT_NE(run.output.find("board: a board of today's kind, drop file"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("caller: Jane Caller, node 1"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("line: descriptor 5 from DOOR32.SYS"), std::string::npos) << run.output;
}

// The line the door would take, as zombrel takes it: --line first, else the handle of
// DOOR32.SYS, else NIMB_COM<n> for the drop file's port. A board of today's kind that leaves the
// door the /dev/ttyS<n> default is a mistake: it runs its doors on stdio or a socket.
TEST(NimbtoolCheckLine, SaysTheLineTheDoorWouldTake) {
  const struct {
    const char* name;
    // "doorsys": DOOR.SYS of a caller on COM1; "local": of a caller at the board's keyboard;
    // "door32": DOOR32.SYS of a socket's handle 5
    const char* board;
    // Assignments put in front of the program for env, while options go behind the check's two
    // directories.
    const char* settings;
    const char* options;
    const char* fact;     // "" when a problem stands in its place
    const char* problem;  // "" for none
  } cases[] = {
      {"DoorSysLeftToTheDefault", "doorsys", "", "",
       "line: the device /dev/ttyS0 (NIMB_COM1 is not set, so COM1 is /dev/ttyS0)",
       "DOOR.SYS names COM1 and neither --line nor NIMB_COM1 says where the caller is, so the "
       "door would open /dev/ttyS0: a board that runs doors on the standard streams passes "
       "--line stdio"},
      {"DoorSysOnStdio", "doorsys", "", "--line stdio",
       "line: the door's standard input and output (--line stdio)", ""},
      {"DoorSysNamedByTheEnvironment", "doorsys", "NIMB_COM1=STDIO", "",
       "line: the door's standard input and output (NIMB_COM1=STDIO)", ""},
      {"DoorSysOnABoardsPort", "doorsys", "", "--line tcp:127.0.0.1:2300",
       "line: a connection to the board's port 127.0.0.1:2300 (telnet) (--line "
       "tcp:127.0.0.1:2300)",
       ""},
      {"AMalformedLine", "doorsys", "", "--line fd:abc", "",
       "--line fd:abc: not a descriptor number"},
      {"ADeviceThatIsNotThere", "doorsys", "", "--line /nonexistent/ttyX", "",
       "--line /nonexistent/ttyX: no such device"},
      {"AFileThatIsNoDevice", "doorsys", "NIMB_COM1=/etc/hostname", "", "",
       "NIMB_COM1=/etc/hostname: not a terminal or serial device"},
      // A local caller has no line, whatever --line says.
      {"LocalCallerWithLineOption", "local", "", "--line stdio",
       "line: a local caller, at the sysop's keyboard", ""},
      {"Door32Handle", "door32", "", "", "line: descriptor 5 from DOOR32.SYS", ""},
      {"Door32HandleWithLineOption", "door32", "", "--line fd:7:raw",
       "line: descriptor 7, a socket the board must leave open (the bytes as they are) (--line "
       "fd:7:raw)",
       ""},
  };
  // Each case gets a site of its own, so no drop file or board of an earlier case can be picked up
  // by a later one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir site;
    ASSERT_EQ(RunIn(site.Path(), kNimbtool + " newdoor door").code, 0);
    if (std::string(c.board) == "door32") {
      MakeDropBoard(site.Path(), Door32("2", "5"));
    } else {
      // Describes the caller to mkboard: one at the board's keyboard, or one on COM1. The file
      // lies beside the board directory and not in it.
      WriteFile(site.Path() / "caller.json",
                std::string(c.board) == "local"
                    ? R"({"caller": {"connection": "local"}})"
                    : R"({"caller": {"connection": "serial", "port": 1}})");
      ASSERT_EQ(RunIn(site.Path(), kNimbtool + " mkboard board --doorsys --from caller.json").code,
                0);
    }
    const ToolRun run = RunIn(site.Path(), std::string("NIMB_SPEAKER=off ") + c.settings + " " +
                                               kNimbtool + " check board door " + c.options);
    const std::string problems = ProblemLines(run.output);
    // An empty text has a zero as its first character, so the test is skipped for it. The first
    // case has both texts: the check names the device it would fall back on and reports that
    // choice as the problem.
    if (*c.fact) {
      EXPECT_NE(run.output.find(c.fact), std::string::npos) << run.output;
    }
    if (*c.problem) {
      EXPECT_EQ(run.code, 1) << run.output;
      EXPECT_NE(problems.find(c.problem), std::string::npos) << run.output;
      EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 1) << run.output;
    } else {
      EXPECT_EQ(run.code, 0) << run.output;
      EXPECT_EQ(problems, "") << run.output;
    }
  }
}

// --dropfile and --charset as zombrel takes them, and NIMB_CHARSET of the environment.
TEST(NimbtoolCheckLine, TakesTheDropFileAndTheCharacterSetAsTheDoorDoes) {
  TempDir site;
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " newdoor door").code, 0);
  MakeDropBoard(site.Path(), Door32("2", "5"));
  // An empty directory to check in place of the board. Only the drop file option can lead to the
  // real one, and the last case, run without it, finds no board at all.
  fs::create_directories(site.Path() / "elsewhere");
  const std::string dropFile = fs::canonical(site.Path() / "board/DOOR32.SYS").string();
  const struct {
    const char* settings;
    std::string options;
    // The same wrong character set ends differently by where it stands: in the environment it is a
    // problem of the site (1), as an option it is a mistake in the command (2).
    int code;
    const char* said;
  } cases[] = {
      {"", "--dropfile " + dropFile, 0, "drop file "},
      {"", "--dropfile " + dropFile + " --charset utf-8", 0, "charset: utf-8 (--charset)"},
      {"", "-D " + dropFile, 0, "drop file "},
      {"NIMB_CHARSET=UTF-8", "--dropfile " + dropFile, 0, "charset: UTF-8 (NIMB_CHARSET)"},
      {"", "--dropfile " + dropFile, 0, "charset: cp437 (NIMB_CHARSET is not set)"},
      {"NIMB_CHARSET=latin1", "--dropfile " + dropFile, 1,
       "PROBLEM: NIMB_CHARSET=latin1: unknown character set (cp437 or utf-8); the door would "
       "take cp437"},
      {"", "--dropfile " + dropFile + " --charset latin1", 2,
       "--charset: unknown character set (cp437 or utf-8)"},
      {"", "", 1, "No BBS system detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " " + c.options);
    const ToolRun run = RunIn(site.Path(), std::string("NIMB_SPEAKER=off ") + c.settings + " " +
                                               kNimbtool + " check elsewhere door " + c.options);
    EXPECT_EQ(run.code, c.code) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
  }
  const ToolRun run =
      RunIn(site.Path(), kNimbtool + " check elsewhere door --dropfile " + dropFile);
  // The cases above only look for the words before the path; here the path itself must be the one
  // that was given.
  EXPECT_NE(run.output.find("board: a board of today's kind, drop file " + dropFile),
            std::string::npos)
      << run.output;
}

// ---- what the door's user may write ----

// The check as the board's user runs it, the unprivileged user (root writes anywhere): the site
// is that user's, but for what a case takes back for root.
class NimbtoolCheckAccess : public ::testing::TestWithParam<CheckCase> {
 protected:
  void SetUp() override {
    // Only root hands files to the other user and takes some back.
    if (!RunningAsRoot() || !fs::exists("/usr/bin/setpriv"))
      GTEST_SKIP() << "not root, or no setpriv";
    ASSERT_EQ(RunIn(site_.Path(), kNimbtool + " mkboard board").code, 0);
    ASSERT_EQ(RunIn(site_.Path(), kNimbtool + " newdoor door").code, 0);
    // The other user must be able to pass through the site to reach board and door, but gets no
    // right to list it or write in it.
    fs::permissions(site_.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Done last, after root has made both directories, so their files are handed over together
    // with them.
    GiveToUnprivileged(site_ / "board");
    GiveToUnprivileged(site_ / "door");
  }
  ToolRun Check() {
    // The shell enters the site as root, and only then does setpriv change the user. Clearing the
    // groups matters: a group kept from root could still give access that the case means to take
    // away.
    return RunIn(site_.Path(),
                 "NIMB_SPEAKER=off /usr/bin/setpriv --reuid=65534 --regid=65534 "
                 "--clear-groups " +
                     kNimbtool + " check board door");
  }

  TempDir site_;
};

// Takes `name` in the site back for root, with `mode`; made empty first when it is missing.
void TakeBack(const fs::path& root, const std::string& name, mode_t mode) {
  // An empty file is enough, as the cases are about who may open it and not about what it holds.
  if (!fs::exists(root / name)) WriteFile(root / name, "");
  chown((root / name).c_str(), 0, 0);
  // The mode is set outright, whatever the umask made of a new file, because the expected messages
  // quote it.
  chmod((root / name).c_str(), mode);
}

TEST_P(NimbtoolCheckAccess, NamesWhatTheDoorsUserMayNotDo) {
  GetParam().spoil(site_.Path());
  const ToolRun run = Check();
  EXPECT_EQ(run.code, 1) << run.output;
  std::string expected = GetParam().problem;
  const std::string root = site_.Path().string();
  // Replaces each {root}, which is six characters long, and looks again from the start until none
  // is left; a message may name the directory more than once.
  for (auto at = expected.find("{root}"); at != std::string::npos; at = expected.find("{root}")) {
    expected.replace(at, 6, root);
  }
  // Compares all problem lines at once, so a further complaint about the same file fails the test
  // as well.
  EXPECT_EQ(ProblemLines(run.output), "PROBLEM: " + expected + "\n") << run.output;
}

// Where a user name shows, the door's user is the unprivileged one.
INSTANTIATE_TEST_SUITE_P(
    Access, NimbtoolCheckAccess,
    ::testing::Values(
        CheckCase{"DoorDirectoryNotWritable",
                  [](const fs::path& root) {
                    // With the log still there the door would only have to write to it. Once it is
                    // gone the log must be created, and a directory with mode 0755 owned by root
                    // refuses that to the other user.
                    fs::remove(root / "door/ZOMB.LOG");
                    TakeBack(root, "door", 0755);
                  },
                  "ZOMB.LOG in {root}/door: permission denied: user nobody may not create files "
                  "in {root}/door (mode 0755, owner root); the door ends with run-time error 5 "
                  "at the first line of its log"},
        CheckCase{"DoorLogNotWritable",
                  [](const fs::path& root) { TakeBack(root, "door/ZOMB.LOG", 0644); },
                  "ZOMB.LOG in {root}/door: permission denied: user nobody may not write it "
                  "(mode 0644, owner root); the door ends with run-time error 5 at the first "
                  "line of its log"},
        CheckCase{"NoPageListNotReadable",
                  [](const fs::path& root) { TakeBack(root, "door/NOPAGE.DAT", 0600); },
                  "NOPAGE.DAT in {root}/door: permission denied: user nobody may not read it "
                  "(mode 0600, owner root); the door ends with run-time error 5 when it reads "
                  "the no-page list"},
        CheckCase{"SystemLogNotWritable",
                  [](const fs::path& root) { TakeBack(root, "board/RA.LOG", 0644); },
                  "RA.LOG in {root}/board: permission denied: user nobody may not write it "
                  "(mode 0644, owner root); every line of the system log is lost"},
        CheckCase{"CallerRecordNotWritable",
                  [](const fs::path& root) { TakeBack(root, "board/EXITINFO.BBS", 0644); },
                  "EXITINFO.BBS in {root}/board: permission denied: user nobody may not write it "
                  "(mode 0644, owner root); the caller's record cannot be written back for the "
                  "board"}),
    [](const ::testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });

// A RemoteAccess node without its CONFIG.RA still runs, as a drop-file board: the check says so.
TEST(NimbtoolCheckGood, WarnsOfARemoteAccessNodeTakenAsADropFileBoard) {
  TempDir site;
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " mkboard board").code, 0);
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " newdoor door").code, 0);
  // Takes away only the one file; EXITINFO.BBS and DORINFO1.DEF from mkboard stay, and the warning
  // is about finding them together.
  fs::remove(site / "board/CONFIG.RA");
  const ToolRun run = RunIn(site.Path(), "NIMB_SPEAKER=off " + kNimbtool + " check board door");
  EXPECT_EQ(run.code, 0) << run.output;
  const std::string board = fs::canonical(site.Path()).string() + "/board";
  // RunIn removes RA from the environment, which is why the message can be expected to say that RA
  // is not set.
  EXPECT_NE(run.output.find("WARNING: The door runs as a drop-file board on " + board +
                            "/DORINFO1.DEF, writing nothing back, though EXITINFO.BBS lies "
                            "beside it: no CONFIG.RA in " +
                            board +
                            " (the current directory) nor in the RA directory (RA is "
                            "not set).\n"),
            std::string::npos)
      << run.output;
}

TEST(NimbtoolVersion, SaysTheVersionLikeTheDoor) {
  TempDir site;
  const ToolRun run = RunIn(site.Path(), kNimbtool + " --version");
  EXPECT_EQ(run.code, 0);
  // The literals and the two version macros join into one string. The whole output is compared, so
  // any further line would fail.
  EXPECT_EQ(run.output, "nimbtool " ZOMBREL_VERSION " (nimb " NIMB_VERSION ")\n");
}

// The sample's emergency password works, so it is no problem; but whoever read the sample may
// page at any hour.
TEST(NimbtoolCheckGood, WarnsWhileTheEmergencyPasswordIsTheSamples) {
  TempDir site;
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " mkboard board").code, 0);
  ASSERT_EQ(RunIn(site.Path(), kNimbtool + " newdoor door").code, 0);
  const std::string config = (site / "door/DIE_ZOMB.CFG").string();
  // The path is resolved like the one the check prints, and the text ends with its line feed, so
  // the warning must match to the end of its line.
  const std::string warning = "WARNING: the emergency password in " +
                              fs::canonical(site.Path()).string() +
                              "/door/DIE_ZOMB.CFG is still the sample's (CHANGE-ME): anyone who "
                              "has read the sample can page at any hour; set one of your own on "
                              "line 25\n";
  ToolRun run = RunIn(site.Path(), "NIMB_SPEAKER=off " + kNimbtool + " check board door");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find(warning), std::string::npos) << run.output;
  // In another letter case it is still the sample's; a password of the sysop's own is quiet.
  for (const auto& [password, warned] :
       {std::pair<std::string, bool>{"change-me", true}, {"Open Sesame 42", false}}) {
    SCOPED_TRACE(password);
    // Read anew in each round, because the round before has written its own password into the
    // file.
    std::string text = ReadFile(config);
    const std::size_t line25 = [&] {
      std::size_t at = 0;
      for (int line = 1; line < 25; ++line) at = text.find('\n', at) + 1;
      return at;
    }();
    // The replacement stops before the carriage return, so the line keeps its ending and the lines
    // after it keep their numbers, even though the new password differs in length.
    text.replace(line25, text.find('\r', line25) - line25, password);
    WriteFile(config, text);
    run = RunIn(site.Path(), "NIMB_SPEAKER=off " + kNimbtool + " check board door");
    EXPECT_EQ(run.code, 0) << run.output;
    // Only the opening words are searched for, so the second round fails on any form of this
    // warning and not just on the exact text above.
    EXPECT_EQ(run.output.find("WARNING: the emergency password") != std::string::npos, warned)
        << run.output;
  }
}

}  // namespace
}  // namespace nimb::test
