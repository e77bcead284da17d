// The built program with a remote caller on a real line: a pty, an inherited telnet socket, and
// lines that will not open, each with the reason it gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/unprivileged.h"

namespace nimb::test {
namespace {

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1}
})";

// The prompt's caret taken back, then the main screen's colour and a cleared screen.
constexpr const char* kClearScreen = ":\b \b\x1B[0;36m\x1B[2J\x1B[H";

class LineEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    site.InstallDoor();
    site.MakeBoard(kBoard);
  }

  // The caller sees the main screen with the reason field, answers with Enter (no reason) and
  // the door ends; what the caller received is then all in.
  void RunToTheReasonAndAnswer(CallerLine& caller) {
    auto door = site.StartDoor(caller);
    ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field on the caller's screen";

    EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
    caller.Type("\r");
    const ProcessResult result = door->Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    caller.ReadToTheEnd();
  }

  DoorSite site;
};

TEST_F(LineEndToEnd, CallerOnAPtyReceivesTheScreen) {
  CallerLine caller(CallerLine::Kind::Pty);
  RunToTheReasonAndAnswer(caller);
  EXPECT_NE(caller.Received().find(kClearScreen), std::string::npos);
}

TEST_F(LineEndToEnd, CallerOnATelnetSocketIsNegotiatedWith) {
  CallerLine caller(CallerLine::Kind::TelnetSocket);
  RunToTheReasonAndAnswer(caller);
  const std::string received = caller.Received();
  EXPECT_TRUE(
      received.starts_with("\xFF\xFB\x00"    // IAC WILL BINARY
                           "\xFF\xFD\x00"    // IAC DO BINARY
                           "\xFF\xFB\x03"    // IAC WILL SGA
                           "\xFF\xFB\x01"))  // IAC WILL ECHO
      << "the negotiation comes first";
  EXPECT_NE(received.find(kClearScreen), std::string::npos);
}

// The board's system log as the door left it.
std::string SystemLog(const DoorSite& site) {
  return site.BoardFile("RA.LOG");
}

// A line that will not open: the driver's message as it always was, then one line that names
// the setting, its value, the cause and the fix, on stderr and in the board's system log; the
// start has failed (exit code 1) and nothing is drawn on stdout.
void ExpectTheLineExplained(const ProcessResult& result, const DoorSite& site,
                            const std::string& explanation) {
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Unable to initialize fossil driver!!\n" + explanation + "\n\a\a\a\n");
  const std::string log = SystemLog(site);
  EXPECT_NE(log.find(" RA01 " + explanation + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Carrier lost."), std::string::npos) << log;
}

TEST_F(LineEndToEnd, LineThatWillNotOpenEndsTheDoorAndSaysWhy) {
  // Far above what the test has open, so the door inherits nothing there.
  constexpr int kClosed = 987;
  ASSERT_EQ(fcntl(kClosed, F_GETFD), -1);
  const struct {
    std::string setting;
    std::string explanation;
  } cases[] = {
      {"/nonexistent/tty",
       "NIMB_COM1=/nonexistent/tty: no such device; name the caller's serial or pty device, fd:N "
       "or stdio"},
      {"/dev/null",
       "NIMB_COM1=/dev/null: not a terminal or serial device; name a tty or pty device (fd:N for "
       "a socket the board hands down)"},
      {"fd:abc",
       "NIMB_COM1=fd:abc: not a descriptor number; fd:N takes the number of the socket the "
       "board leaves open, as in fd:3"},
      {"fd:3:bogus",
       "NIMB_COM1=fd:3:bogus: unknown ending \":bogus\"; fd:N is a telnet connection, fd:N:raw "
       "a socket without telnet"},
      {"FD:987:RAW",
       "NIMB_COM1=FD:987:RAW: descriptor 987 is not open in the door; the board must start the "
       "door with the caller's connection open as descriptor 987"},
      // The door's standard input is /dev/null here.
      {"fd:0",
       "NIMB_COM1=fd:0: descriptor 0 is a character device, not a socket; fd:N takes the "
       "caller's connection (stdio the standard streams, a device path a tty)"},
      {"",
       "NIMB_COM1=: empty; name the caller's line: a device, fd:N, fd:N:raw, stdio or "
       "tcp:ADDR:PORT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::filesystem::remove(site.Board() / "RA.LOG");
    ExpectTheLineExplained(site.StartDoor(c.setting)->Wait(), site, c.explanation);
  }
}

// A device the door's user may not open. As root permissions do not bite: the door then runs
// as the unprivileged user (setpriv takes uid and gid 65534 before it starts the door), on a
// site handed to that user; as another user, the device's mode 0 keeps even its owner out.
TEST_F(LineEndToEnd, ADeviceTheDoorMayNotOpenSaysPermissionDenied) {
  constexpr const char* kSetpriv = "/usr/bin/setpriv";
  if (RunningAsRoot() && !std::filesystem::exists(kSetpriv)) GTEST_SKIP() << "no setpriv";
  GiveToUnprivileged(site.Board().parent_path());
  ASSERT_EQ(chmod(site.Board().parent_path().c_str(), 0711), 0);
  // The device stays this user's.
  const std::filesystem::path device = site.Board().parent_path() / "ttyS0";
  WriteFile(device, "");
  ASSERT_EQ(chmod(device.c_str(), RunningAsRoot() ? 0600 : 0), 0);

  ProcessOptions options;
  options.directory = site.Board().string();
  for (const auto& [name, value] : site.DoorEnvironment()) options.env[name] = value;
  options.env["NIMB_CONSOLE"] = "none";
  options.env["NIMB_COM1"] = device.string();
  std::vector<std::string> argv{ZOMBREL_BINARY};
  if (RunningAsRoot()) {
    argv.insert(argv.begin(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  ExpectTheLineExplained(RunProcess(argv, options), site,
                         "NIMB_COM1=" + device.string() +
                             ": permission denied; give the door's user read and write access "
                             "to the device (the dialout group, for a serial port)");
}

}  // namespace
}  // namespace nimb::test
