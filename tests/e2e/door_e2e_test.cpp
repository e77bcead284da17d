// The built program on a board made by nimbtool, started as the board starts it, the caller on
// a pty: what it says when it cannot run, and what it leaves in the board's and its own files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/records.h"
#include "e2e/log_lines.h"
#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/wait.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "DateFormat": 1,
               "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1},
  "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
})";

class DoorEndToEnd : public ::testing::Test {
 protected:
  // The door runs with a caller who answers the reason prompt with Enter (no reason: the door
  // ends), or only listens when the door is not expected to get that far.
  ProcessResult RunToTheEnd(bool answer = true) {
    CallerLine caller;
    auto door = site.StartDoor(caller);
    if (answer) {
      EXPECT_TRUE(WaitForReasonField(caller)) << "no reason field on the caller's screen";
      caller.Type("\r");
    }
    return door->Wait();
  }

  DoorSite site;
};

TEST_F(DoorEndToEnd, NoBoardHalts) {
  site.InstallDoor();
  const auto result = RunToTheEnd(false);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(
      result.err.starts_with(" \u25A0 No BBS system detected, halting !\nThe door looks "
                             "for CONFIG.RA"))
      << result.err;
}

TEST_F(DoorEndToEnd, OldBoardIsIncompatible) {
  site.InstallDoor();
  site.MakeBoard(R"({"config": {"Version": 256, "SystemPath": "C:\\"}})");
  const auto result = RunToTheEnd(false);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err,
            " \u25A0 Incompatible Remote Access version\nCONFIG.RA says RemoteAccess 1.00; the "
            "door needs the configuration of RemoteAccess 2.00 or later.\n");
}

TEST_F(DoorEndToEnd, MissingDoorConfigTouchesNothing) {
  site.MakeBoard(kBoard);
  const auto before = site.BoardFiles();
  const auto result = RunToTheEnd(false);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 1);
  std::string dosDoor = site.Door().string();
  for (char& c : dosDoor) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  EXPECT_EQ(result.err, "\nError! " + dosDoor +
                            "\\DIE_ZOMB.CFG not found!..  \nDIE_ZOMB.CFG is not in " +
                            site.Door().string() +
                            ", the door directory NIMB_DOORDIR names: make it with 'nimbtool "
                            "newdoor " +
                            site.Door().string() + "'.\n");
  EXPECT_EQ(site.BoardFiles(), before);
  EXPECT_TRUE(fs::is_empty(site.Door()));
}

TEST_F(DoorEndToEnd, ARunLogsAndWritesTheRecordBack) {
  site.InstallDoor();
  site.MakeBoard(kBoard);
  const std::string original = site.BoardFile("EXITINFO.BBS") + "BYTES BEHIND THE RECORD";
  WriteFile(site.Board() / "EXITINFO.BBS", original);

  const auto result = RunToTheEnd();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");

  EXPECT_EQ(LogLines(site.DoorFile("ZOMB.LOG")),
            (std::vector<std::string>{"---", "DD-MM-YY HH:MM:SS", "Jane Caller (JC )"}));
  ASSERT_TRUE(fs::exists(site.Door() / "NOPAGE.DAT"));
  EXPECT_EQ(site.DoorFile("NOPAGE.DAT"), "") << "made empty where it was missing";
  EXPECT_EQ(LogLines(site.BoardFile("RA.LOG")), std::vector<std::string>{SystemLogBanner("02")});

  ExpectRecordWrittenBack(original, site.BoardFile("EXITINFO.BBS"));
}

// However early a termination signal arrives, the door is never killed by it, ends through its
// shut-down, and leaves the caller's record whole.
TEST_F(DoorEndToEnd, TerminationSignalAtAnyMomentLeavesTheRecordWhole) {
  site.InstallDoor();
  site.MakeBoard(kBoard);
  const std::string original = site.BoardFile("EXITINFO.BBS");
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // Early: the signal is pending when the door starts, and sent again a moment later.
    for (int delay : {0, 500, 2000}) {
      SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay) + " us");
      WriteFile(site.Board() / "EXITINFO.BBS", original);
      ProcessOptions options;
      options.signal = signal;
      options.signalDelayMicroseconds = delay;
      CallerLine caller;
      const auto result = site.StartDoor(caller, options)->Wait();
      EXPECT_TRUE(result.exited) << "killed by signal " << result.code;
      EXPECT_EQ(result.code, 0);
      ExpectOnlyTheRunsFieldsDiffer(original, site.BoardFile("EXITINFO.BBS"));
    }
    // While the door waits for the caller's reason.
    SCOPED_TRACE("signal " + std::to_string(signal) + " at the prompt");
    WriteFile(site.Board() / "EXITINFO.BBS", original);
    CallerLine caller;
    auto door = site.StartDoor(caller);
    ASSERT_TRUE(WaitForReasonField(caller));
    door->Signal(signal);
    const auto result = door->Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    ExpectRecordWrittenBack(original, site.BoardFile("EXITINFO.BBS"));
  }
  // A hang-up is a lost carrier in the board's log.
  EXPECT_NE(site.BoardFile("RA.LOG").find("Carrier lost."), std::string::npos);
}

// A termination signal at the prompt is one line of the board's log that names it; a hang-up is
// the caller's lost carrier.
TEST_F(DoorEndToEnd, ATerminationSignalIsLoggedByItsName) {
  site.InstallDoor();
  site.MakeBoard(kBoard);
  const std::string original = site.BoardFile("EXITINFO.BBS");
  const struct {
    int signal;
    const char* line;
  } cases[] = {{SIGTERM, "Ended by signal SIGTERM."},
               {SIGINT, "Ended by signal SIGINT."},
               {SIGHUP, "Carrier lost."}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.line);
    WriteFile(site.Board() / "EXITINFO.BBS", original);
    fs::remove(site.Board() / "RA.LOG");
    CallerLine caller;
    auto door = site.StartDoor(caller);
    ASSERT_TRUE(WaitForReasonField(caller));
    door->Signal(each.signal);
    const auto result = door->Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(LogLines(site.BoardFile("RA.LOG")),
              (std::vector<std::string>{SystemLogBanner("02"),
                                        std::string("> DD-Mmm HH:MM:SS RA02 ") + each.line}));
    ExpectRecordWrittenBack(original, site.BoardFile("EXITINFO.BBS"));
  }
}

// What the kernel says of a process: the system call it waits in, and whether a signal is
// still waiting to be delivered to it.
std::string ProcFile(pid_t pid, const char* name) {
  return ReadFile(fs::path("/proc") / std::to_string(pid) / name);
}

bool WaitsInWriteToStderr(pid_t pid) {
  return ProcFile(pid, "syscall").starts_with(std::to_string(SYS_write) + " 0x2 ");
}

bool SignalPending(pid_t pid, int signal) {
  const std::string status = ProcFile(pid, "status");
  if (status.empty()) return false;  // gone
  for (const char* field : {"SigPnd:", "ShdPnd:"}) {
    const auto at = status.find(field);
    if (at == std::string::npos) continue;
    const unsigned long long bits =
        std::stoull(status.substr(at + std::strlen(field)), nullptr, 16);
    if (bits & (1ull << (signal - 1))) return true;
  }
  return false;
}

// The door is held before it has read any file: its first note on stderr (an unknown
// NIMB_CHARSET) finds the board's pipe full. A SIGTERM then is noted, not fatal: once the board
// reads the pipe again the door goes on, reads the record, ends through its shut-down and logs
// the signal.
TEST_F(DoorEndToEnd, ASignalBeforeAnyFileIsReadEndsTheDoorTheOrderlyWay) {
  site.InstallDoor();
  site.MakeBoard(kBoard);
  const std::string original = site.BoardFile("EXITINFO.BBS");
  int errPipe[2];
  ASSERT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
  fcntl(errPipe[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (write(errPipe[1], filler.data(), filler.size()) > 0) {
  }
  while (write(errPipe[1], filler.data(), 1) > 0) {
  }
  fcntl(errPipe[1], F_SETFL, 0);
  ProcessOptions options;
  options.standardError = errPipe[1];
  options.env["NIMB_CHARSET"] = "bogus";
  CallerLine caller;
  auto door = site.StartDoor(caller, options);
  close(errPipe[1]);
  const pid_t pid = door->Pid();
  ASSERT_TRUE(Eventually([&] { return WaitsInWriteToStderr(pid); }))
      << "the door never waited on its stderr: " << ProcFile(pid, "syscall");
  door->Signal(SIGTERM);
  ASSERT_TRUE(Eventually([&] { return !SignalPending(pid, SIGTERM); }));
  // The board reads its pipe again, to the end.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno != EINTR) break;
    }
  });
  const auto result = door->Wait();
  reader.join();
  close(errPipe[0]);
  EXPECT_TRUE(result.exited) << "killed by signal " << result.code;
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(LogLines(site.BoardFile("RA.LOG")),
            std::vector<std::string>{"> DD-Mmm HH:MM:SS RA02 Ended by signal SIGTERM."});
  ExpectOnlyTheRunsFieldsDiffer(original, site.BoardFile("EXITINFO.BBS"));
}

}  // namespace
}  // namespace nimb::test
