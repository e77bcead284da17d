// The built program on the lines of today's boards: the socket DOOR32.SYS names by its handle
// (telnet, raw, on the standard streams as inetd gives it), a local caller, a board that waits
// for the door on a TCP port, handles that are no line, and a caller whose terminal takes UTF-8.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/records.h"
#include "e2e/main_screen.h"
#include "harness/board_port.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/drop_file_texts.h"
#include "harness/page_frames.h"
#include "harness/test_board.h"
#include "harness/tmux_session.h"
#include "pager/page_fixture.h"
#include "support/cp437.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// IAC WILL BINARY, IAC DO BINARY, IAC WILL SGA, IAC WILL ECHO: the door's first bytes.
const std::string kNegotiation("\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x03\xFF\xFB\x01", 12);

// The 11 lines of DOOR32.SYS: comm type, handle, rate, board, record, name, handle, security,
// minutes, emulation (1 ANSI, 2 AVATAR), node.
std::string Door32Text(int commType, int handle, int emulation = 1) {
  return std::to_string(commType) + "\r\n" + std::to_string(handle) +
         "\r\n38400\r\nToday BBS\r\n7\r\nJane Caller\r\nJC\r\n50\r\n42\r\n" +
         std::to_string(emulation) + "\r\n1\r\n";
}

// DOOR.SYS of the same caller on COM1 of a board that names no line for it.
std::string JaneCallersDoorSys() {
  return DoorSysText({{1, "COM1:"},
                      {2, "38400"},
                      {4, "1"},
                      {10, "Jane Caller"},
                      {15, "50"},
                      {19, "42"},
                      {20, "GR"},
                      {36, "JC"}});
}

// A socket pair whose one end the door inherits under its own number, as a board hands down
// the caller's connection; the other end is the caller's.
class HandedDownSocket {
 public:
  HandedDownSocket() {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
    callerEnd_ = ends[0];
    doorEnd_ = ends[1];
    fcntl(callerEnd_, F_SETFD, FD_CLOEXEC);
  }
  ~HandedDownSocket() {
    if (doorEnd_ >= 0) close(doorEnd_);
  }
  HandedDownSocket(const HandedDownSocket&) = delete;
  HandedDownSocket& operator=(const HandedDownSocket&) = delete;

  int DoorEnd() const { return doorEnd_; }
  // The caller's end, for a CallerLine to take over (once).
  int TakeCallerEnd() { return std::exchange(callerEnd_, -1); }

 private:
  int callerEnd_ = -1;
  int doorEnd_ = -1;
};

class TodaysLines : public ::testing::Test {
 protected:
  void SetUp() override {
    site.InstallDoor();
    fs::create_directories(site.Board());
  }

  // Our own frames and screens with a short frame delay, and a sysop who may be paged.
  void UseThePageFixture() {
    site.InstallPageScreens();
    WriteFile(site.Door() / "DIE_ZOMB.CFG", PageConfig({.frameDelayMs = 20}));
    WriteFile(site.Board() / "PAGESTAT.RA", "3\r\n");
  }

  void WriteDropFile(const std::string& name, const std::string& text) {
    WriteFile(site.Board() / name, text);
  }

  // From the reason to the sign-off: the caller pages, gives the page up during set 5 and
  // answers the wave; the door ends with 0 and leaves the credits on the caller's screen.
  void PageToTheSignOff(CallerLine& caller, ChildProcess& door) {
    ASSERT_TRUE(WaitForField(caller, kPageReasonField)) << "no reason field";
    caller.Type("help me\r");
    ASSERT_TRUE(caller.WaitForText("[S5F3]")) << "the page did not run";
    caller.Type("x");
    ASSERT_TRUE(caller.WaitForText(kWave)) << "no wave";
    caller.Type("\r");
    const ProcessResult result = door.Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    caller.ReadToTheEnd();
    EXPECT_NE(caller.Rows()[0].find(Cp437ToUtf8(kCredits)), std::string::npos) << caller.Rows()[0];
    EXPECT_TRUE(
        site.DoorFile("ZOMB.LOG")
            .ends_with(
                "Jane Caller (JC )\r\nREASON ENTERED FOR CHAT: help me\r\nuSER aBORTED pAGE\r\n"))
        << site.DoorFile("ZOMB.LOG");
  }

  DoorSite site;
};

TEST_F(TodaysLines, ATelnetCallerOnTheDoor32SocketPagesToTheSignOff) {
  UseThePageFixture();
  CallerLine caller(CallerLine::Kind::TelnetSocket);
  WriteDropFile("DOOR32.SYS", Door32Text(2, caller.DoorEnd()));
  auto door = site.StartDoorNamingItsLine();
  ASSERT_NO_FATAL_FAILURE(PageToTheSignOff(caller, *door));
  EXPECT_TRUE(caller.Received().starts_with(kNegotiation)) << "telnet on the socket";
}

// A board that has decoded the stream itself (an SSH server) says so with NIMB_TELNET=0 or with
// --line fd:N:raw: no negotiation, every byte as it is.
TEST_F(TodaysLines, ARawDoor32SocketPagesWithoutNegotiation) {
  UseThePageFixture();
  const struct {
    const char* what;
    bool byEnvironment;
  } cases[] = {{"NIMB_TELNET=0", true}, {"--line fd:N:raw", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandedDownSocket socket;
    const int callerEnd = socket.TakeCallerEnd();
    CallerLine caller(callerEnd, callerEnd);
    WriteDropFile("DOOR32.SYS", Door32Text(2, socket.DoorEnd()));
    ProcessOptions options;
    std::vector<std::string> arguments;
    if (c.byEnvironment) {
      options.env["NIMB_TELNET"] = "0";
    } else {
      arguments = {"--line", "fd:" + std::to_string(socket.DoorEnd()) + ":raw"};
    }
    auto door = site.StartDoorNamingItsLine(options, arguments);
    ASSERT_NO_FATAL_FAILURE(PageToTheSignOff(caller, *door));
    EXPECT_EQ(caller.Received().find('\xFF'), std::string::npos) << "a telnet command was sent";
  }
}

// inetd hands the connection down as the standard streams, stderr too: the socket on 0 is a
// telnet line, and nothing the door says for the sysop may reach the caller.
TEST_F(TodaysLines, ASocketOnTheStandardStreamsIsStillTelnetAndHearsNoDiagnostic) {
  UseThePageFixture();
  HandedDownSocket socket;
  CallerLine caller(CallerLine::Kind::TelnetSocket, socket.TakeCallerEnd());
  WriteDropFile("DOOR32.SYS", Door32Text(2, 0));
  ProcessOptions options;
  options.standardInput = socket.DoorEnd();
  options.standardOutput = socket.DoorEnd();
  options.standardError = socket.DoorEnd();
  // Settings the door names on stderr when they are wrong.
  options.env["NIMB_CONSOLE"] = "screen";
  options.env["NIMB_SPEAKER"] = "beeper";
  auto door = site.StartDoorNamingItsLine(options);
  ASSERT_NO_FATAL_FAILURE(PageToTheSignOff(caller, *door));
  const std::string received = caller.Received();
  EXPECT_TRUE(received.starts_with(kNegotiation));
  EXPECT_EQ(received.find("NIMB_"), std::string::npos) << "a diagnostic reached the caller";
}

// Comm type 0: the caller sits at the board's console, whatever the rate and the handle say;
// the handle, not open here, is never looked at.
TEST_F(TodaysLines, CommType0RunsLocal) {
  NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
  WriteDropFile("DOOR32.SYS", Door32Text(0, 987));
  TmuxSession sysop;
  site.StartDoorIn(sysop);
  ASSERT_TRUE(WaitForReasonField(sysop)) << "no reason field on the sysop's screen";
  sysop.Type("\r");
  EXPECT_EQ(sysop.WaitForExit(), 0);
  for (const std::string& line : sysop.Lines()) {
    EXPECT_EQ(line.find("fossil"), std::string::npos) << line;
  }
}

// The handle is a terminal (the board's pty for the caller): the device on that descriptor.
TEST_F(TodaysLines, ATerminalHandleIsTheDeviceLine) {
  CallerLine caller(CallerLine::Kind::Pty);
  const int terminal = open(caller.DoorSetting().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  WriteDropFile("DOOR32.SYS", Door32Text(1, terminal));
  auto door = site.StartDoorNamingItsLine();
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  close(terminal);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

// The handle is a pipe on 0 (a board that runs its doors on stdio): the standard streams.
TEST_F(TodaysLines, APipeOnTheStandardInputIsTheStdioLine) {
  int toDoor[2] = {-1, -1};
  int fromDoor[2] = {-1, -1};
  ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
  CallerLine caller(fromDoor[0], toDoor[1]);
  WriteDropFile("DOOR32.SYS", Door32Text(2, 0));
  ProcessOptions options;
  options.standardInput = toDoor[0];
  options.standardOutput = fromDoor[1];
  auto door = site.StartDoorNamingItsLine(options);
  close(toDoor[0]);
  close(fromDoor[1]);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

// The caller's line is the very terminal the door runs in (a device named by its path, and the
// door's controlling terminal; a UTF-8 one, as tmux is): the door is the caller's there, and no
// local screen is drawn over what the caller sees, neither on the standard streams nor on
// /dev/tty.
TEST_F(TodaysLines, NoLocalScreenOnTheCallersOwnTerminal) {
  NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
  site.MakeBoard(R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
    "dorinfo": {"ComPort": 1}
  })");
  const struct {
    const char* console;
    const char* streams;  // where the shell sends the door's standard streams
  } cases[] = {
      {"auto", ""},
      {"tty", ""},
      // Only /dev/tty is the terminal then: the device numbers tell it is the caller's.
      {"tty", " </dev/null >/dev/null 2>&1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.console) + c.streams);
    TmuxSession pane;
    const std::string script =
        "exec \"$0\" --line \"$(tty)\" --charset utf-8" + std::string(c.streams);
    site.StartIn(pane, {"/bin/sh", "-c", script, ZOMBREL_BINARY}, {{"NIMB_CONSOLE", c.console}});
    ASSERT_TRUE(WaitForReasonField(pane)) << "no reason field";
    const ScreenRows rows = pane.Rows();
    EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), rows)
        << "the sysop's status line or screen was drawn over the caller's";
    pane.Type("\r");
    EXPECT_EQ(pane.WaitForExit(), 0);
  }
}

TEST_F(TodaysLines, ACallerOnATcpPortOfTheBoardPagesToTheSignOff) {
  UseThePageFixture();
  WriteDropFile("DOOR.SYS", JaneCallersDoorSys());
  BoardPort board;
  ASSERT_TRUE(board.Listening());
  auto door = site.StartDoorNamingItsLine({}, {"--line", board.Setting()});
  const int connection = board.Accept();
  ASSERT_GE(connection, 0) << "the door did not connect";
  CallerLine caller(CallerLine::Kind::TelnetSocket, connection);
  ASSERT_NO_FATAL_FAILURE(PageToTheSignOff(caller, *door));
  EXPECT_TRUE(caller.Received().starts_with(kNegotiation));
}

// A line the board names that will not open: the driver's message on stderr (the local screen's
// lines reach it), the reason and the fix in one line, exit code 1 as for a drop file that
// cannot be used, and the board's directory as it was.
TEST_F(TodaysLines, ALineThatWillNotOpenSaysWhyAndTouchesNothing) {
  BoardPort gone;
  ASSERT_TRUE(gone.Listening());
  const std::string refused = gone.Setting();
  const std::string port = std::to_string(gone.Port());
  gone.Close();
  int pipe[2] = {-1, -1};
  ASSERT_EQ(pipe2(pipe, 0), 0);
  const std::string pipeEnd = std::to_string(pipe[0]);
  const struct {
    const char* what;
    int handle;
    std::vector<std::string> arguments;
    std::string explanation;
  } cases[] = {
      {"a closed handle",
       987,
       {},
       "DOOR32.SYS names handle 987: descriptor 987 is not open in the door; the board must "
       "start the door with the caller's connection open as descriptor 987"},
      {"a pipe for a handle",
       pipe[0],
       {},
       "DOOR32.SYS names handle " + pipeEnd + ": descriptor " + pipeEnd +
           " is a pipe; a pipe is the caller's line only as the door's standard input and output "
           "(handle 0 or 1)"},
      {"a refused connection",
       987,
       {"--line", refused},
       "--line " + refused + ": connection refused: nothing listens on 127.0.0.1:" + port +
           "; the board must wait for the door on that port before it starts the door"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDropFile("DOOR32.SYS", Door32Text(2, c.handle));
    const auto before = site.BoardFiles();
    const ProcessResult result = site.StartDoorNamingItsLine({}, c.arguments)->Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Unable to initialize fossil driver!!\n" + c.explanation + "\n\a\a\a\n");
    EXPECT_EQ(site.BoardFiles(), before);
  }
  close(pipe[0]);
  close(pipe[1]);
}

// The caller's terminal takes UTF-8: the main screen's box and block characters arrive as the
// sysop's glyphs, an AVATAR caller gets ANSI, and a character typed in UTF-8, split between two
// reads, reaches the reason as its CP437 code.
TEST_F(TodaysLines, AUtf8CallerSeesTheSysopsGlyphsAndTypesCp437) {
  const struct {
    const char* what;
    std::map<std::string, std::string> env;
    std::vector<std::string> arguments;
  } cases[] = {
      {"--charset utf-8", {}, {"--charset", "utf-8"}},
      {"NIMB_CHARSET=UTF-8", {{"NIMB_CHARSET", "UTF-8"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(site.Door() / "ZOMB.LOG");
    CallerLine caller(CallerLine::Kind::TelnetSocket);
    caller.TakeUtf8();
    WriteDropFile("DOOR32.SYS", Door32Text(2, caller.DoorEnd(), 2));
    ProcessOptions options;
    options.env = c.env;
    auto door = site.StartDoorNamingItsLine(options, c.arguments);
    ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
    EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
    EXPECT_EQ(caller.Received().find('\x16'), std::string::npos) << "AVATAR codes were sent";

    caller.Type("caf\xC3");
    ASSERT_TRUE(caller.WaitForScreen([](const CallerScreen& screen) {
      return screen.RowText(17).find("caf.") != std::string::npos;
    })) << "the field does not show the first keys";
    caller.Type("\xA9");
    ASSERT_TRUE(caller.WaitForScreen([](const CallerScreen& screen) {
      return screen.RowText(17).find("café.") != std::string::npos;
    })) << caller.Rows()[17];
    caller.Type("\r");
    ASSERT_TRUE(Eventually([&] {
      return site.DoorFile("ZOMB.LOG").find("REASON ENTERED FOR CHAT: caf\x82\r\n") !=
             std::string::npos;
    })) << site.DoorFile("ZOMB.LOG");
    door->Signal(SIGTERM);
    const ProcessResult result = door->Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.err, "");
  }
}

// A RemoteAccess board that leaves a DOOR32.SYS about is a RemoteAccess board: its handle is
// not the line, NIMB_COM1 is, and EXITINFO.BBS goes back.
TEST_F(TodaysLines, ARemoteAccessBoardWithADoor32BesideItIsAsBefore) {
  site.MakeBoard(R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
    "dorinfo": {"ComPort": 1}
  })");
  WriteDropFile("DOOR32.SYS", Door32Text(2, 987));
  const std::string exitInfo = site.BoardFile("EXITINFO.BBS");
  CallerLine caller(CallerLine::Kind::TelnetSocket);
  auto door = site.StartDoor(caller);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(site.BoardFile("DOOR32.SYS"), Door32Text(2, 987));
  const auto record = FromBytes<ExitInfoRecord>(site.BoardFile("EXITINFO.BBS"));
  EXPECT_EQ(record.UserName.view(), "Remote Caller");
  EXPECT_NE(site.BoardFile("EXITINFO.BBS"), exitInfo) << "the caller's record was not written back";
}

// Boards pass the drop file's path as an argument ("%f", "{dropFilePath}"), and many doors take
// it as -D PATH: either way the door, started away from the node's directory, pages as with
// --dropfile, and the system log notes the other arguments but not the drop file.
TEST_F(TodaysLines, TheDropFileNamedByAnArgumentPagesAsWithDropfile) {
  UseThePageFixture();
  const fs::path elsewhere = site.Board().parent_path() / "elsewhere";
  fs::create_directories(elsewhere);
  const std::string door32Path = (site.Board() / "DOOR32.SYS").string();
  const std::string doorSysPath = (site.Board() / "DOOR.SYS").string();
  const struct {
    const char* what;
    bool door32;  // DOOR32.SYS with a telnet socket, else DOOR.SYS on stdio
    std::vector<std::string> arguments;
    const char* ignored;  // as the system log notes them; "" for no such line
  } cases[] = {
      {"--dropfile DOOR32.SYS", true, {"--dropfile", door32Path}, ""},
      {"DOOR32.SYS as the argument", true, {door32Path}, ""},
      {"DOOR32.SYS among the arguments", true, {"2", door32Path, "Jane"}, "2 Jane"},
      {"-D DOOR.SYS", false, {"-D", doorSysPath, "--line", "stdio"}, ""},
      {"-DDOOR.SYS", false, {"-D" + doorSysPath, "--line", "stdio"}, ""},
      {"DOOR.SYS beside -N and -H",
       false,
       {"-N", "1", doorSysPath, "-H", "JC", "--line", "stdio"},
       "-N 1 -H JC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(site.Board() / "DOOR32.SYS");
    fs::remove(site.Board() / "DOOR.SYS");
    fs::remove(site.Door() / "NIMB.LOG");
    ProcessOptions options;
    options.directory = elsewhere.string();
    std::unique_ptr<CallerLine> caller;
    std::unique_ptr<ChildProcess> door;
    if (c.door32) {
      caller = std::make_unique<CallerLine>(CallerLine::Kind::TelnetSocket);
      WriteDropFile("DOOR32.SYS", Door32Text(2, caller->DoorEnd()));
      door = site.StartDoorNamingItsLine(options, c.arguments);
    } else {
      int toDoor[2] = {-1, -1};
      int fromDoor[2] = {-1, -1};
      ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
      ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
      WriteDropFile("DOOR.SYS", JaneCallersDoorSys());
      options.standardInput = toDoor[0];
      options.standardOutput = fromDoor[1];
      door = site.StartDoorNamingItsLine(options, c.arguments);
      close(toDoor[0]);
      close(fromDoor[1]);
      caller = std::make_unique<CallerLine>(fromDoor[0], toDoor[1]);
    }
    ASSERT_NO_FATAL_FAILURE(PageToTheSignOff(*caller, *door));
    const std::string systemLog = site.DoorFile("NIMB.LOG");
    EXPECT_NE(systemLog.find("Caller from " + (c.door32 ? door32Path : doorSysPath) + "\r\n"),
              std::string::npos)
        << systemLog;
    const std::size_t noted = systemLog.find("Command line arguments ignored: ");
    if (*c.ignored) {
      EXPECT_NE(
          systemLog.find(std::string("Command line arguments ignored: ") + c.ignored + "\r\n"),
          std::string::npos)
          << systemLog;
    } else {
      EXPECT_EQ(noted, std::string::npos) << systemLog;
    }
  }
}

TEST_F(TodaysLines, TheCommandLineNamesOnlyWhatItKnows) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--charset", "latin1"},
       "zombrel: --charset latin1: unknown character set (cp437 or utf-8)\n"},
      {{"--line"}, "zombrel: --line needs a value (zombrel --help lists the options)\n"},
      {{"--line="}, "zombrel: --line needs a value (zombrel --help lists the options)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ProcessResult result = site.StartDoorNamingItsLine({}, c.arguments)->Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, c.error);
  }
}

}  // namespace
}  // namespace nimb::test
