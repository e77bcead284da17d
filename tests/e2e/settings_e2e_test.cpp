// The door's settings as the built program reads them: the caller's DEL on a telnet socket, on
// stdio and on a pty (NIMB_CALLER_DEL), keywords in any letter case, and unknown values
// named on stderr before the door goes on as it would without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/process.h"
#include "harness/wait.h"

namespace nimb::test {
namespace {

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1}
})";

constexpr const char* kReasonLogged = "rEASON eNTERED fOR cHAT: ";

class SettingsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    site.InstallDoor();
    site.MakeBoard(kBoard);
  }

  // The board's environment with `settings` over it, no sysop's terminal.
  ProcessOptions Options(const std::map<std::string, std::string>& settings) const {
    ProcessOptions options;
    options.directory = site.Board().string();
    options.env = site.DoorEnvironment();
    options.env["NIMB_CONSOLE"] = "none";
    for (const auto& [name, value] : settings) options.env[name] = value;
    return options;
  }

  // The reason as the board's system log has it, once the door has logged it.
  std::string LoggedReason() {
    std::string log;
    const bool logged = Eventually([&] {
      log = site.BoardFile("RA.LOG");
      return log.find('\n', log.find(kReasonLogged)) != std::string::npos;
    });
    if (!logged) return "(no reason logged)";
    const std::size_t start = log.find(kReasonLogged) + std::string(kReasonLogged).size();
    return log.substr(start, log.find("\r\n", start) - start);
  }

  // The caller types the keys into the reason field; the door is then ended by the board.
  std::string ReasonFrom(CallerLine& caller, ChildProcess& door, const std::string& keys) {
    if (!WaitForReasonField(caller)) return "(no reason field)";
    caller.Type(keys);
    const std::string reason = LoggedReason();
    door.Signal(SIGTERM);
    const ProcessResult result = door.Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.err, "");
    return reason;
  }

  DoorSite site;
};

// Today's telnet and SSH clients send DEL for Backspace: on a socket and on the standard streams
// it corrects the end of the reason with no setting, while a device (here a pty) keeps the key
// table's Delete, which does nothing there; NIMB_CALLER_DEL says what DEL is on every line.
TEST_F(SettingsEndToEnd, TheCallersDelOnEachKindOfLine) {
  using Kind = CallerLine::Kind;
  const struct {
    Kind kind;
    const char* callerDel;  // nullptr: unset
    const char* reason;
  } cases[] = {
      {Kind::TelnetSocket, nullptr, "abxy"},
      {Kind::TelnetSocket, "delete", "abcdxy"},
      {Kind::TelnetSocket, "backspace", "abxy"},
      {Kind::TelnetSocket, "BackSpace", "abxy"},
      {Kind::Stdio, nullptr, "abxy"},
      {Kind::Stdio, "Delete", "abcdxy"},
      {Kind::Pty, nullptr, "abcdxy"},
      {Kind::Pty, "backspace", "abxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind == Kind::Pty     ? "pty"
                             : c.kind == Kind::Stdio ? "stdio"
                                                     : "telnet") +
                 " " + (c.callerDel ? c.callerDel : "unset"));
    std::filesystem::remove(site.Board() / "RA.LOG");
    std::map<std::string, std::string> settings;
    if (c.callerDel) settings["NIMB_CALLER_DEL"] = c.callerDel;
    std::unique_ptr<CallerLine> caller;
    std::unique_ptr<ChildProcess> door;
    if (c.kind == Kind::Stdio) {
      int toDoor[2];
      int fromDoor[2];
      ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
      ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
      settings["NIMB_COM1"] = "stdio";
      ProcessOptions options = Options(settings);
      options.standardInput = toDoor[0];
      options.standardOutput = fromDoor[1];
      door = std::make_unique<ChildProcess>(std::vector<std::string>{ZOMBREL_BINARY}, options);
      close(toDoor[0]);
      close(fromDoor[1]);
      caller = std::make_unique<CallerLine>(fromDoor[0], toDoor[1]);
    } else {
      caller = std::make_unique<CallerLine>(c.kind);
      settings["NIMB_COM1"] = caller->DoorSetting();
      door = std::make_unique<ChildProcess>(std::vector<std::string>{ZOMBREL_BINARY},
                                            Options(settings));
    }
    EXPECT_EQ(ReasonFrom(*caller, *door, "abcd\x7F\x7Fxy\r"), c.reason);
  }
}

// The caller on the door's standard streams, named in capitals.
TEST_F(SettingsEndToEnd, TheCallersDelOnStdioNamedInCapitals) {
  int toDoor[2];
  int fromDoor[2];
  ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
  ProcessOptions options = Options({{"NIMB_COM1", "STDIO"}, {"NIMB_CALLER_DEL", "BACKSPACE"}});
  options.standardInput = toDoor[0];
  options.standardOutput = fromDoor[1];
  ChildProcess door({ZOMBREL_BINARY}, options);
  close(toDoor[0]);
  close(fromDoor[1]);
  CallerLine caller(fromDoor[0], toDoor[1]);
  EXPECT_EQ(ReasonFrom(caller, door, "abcd\x7F\x7Fxy\r"), "abxy");
}

// Each unknown value is one line on stderr, ahead of what the door says next; the door goes
// on as without it (here to the line that will not open).
TEST_F(SettingsEndToEnd, UnknownValuesAreNamedOnStderr) {
  const ProcessResult result = RunProcess({ZOMBREL_BINARY}, Options({{"NIMB_CONSOLE", "screen"},
                                                                     {"NIMB_SPEAKER", "beeper"},
                                                                     {"NIMB_CALLER_DEL", "bs"},
                                                                     {"NIMB_COM1", "fd:abc"}}));
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "NIMB_CONSOLE=screen: unknown value (known: tty, none, auto); the door goes on as "
            "with auto (the terminal on standard input and output, unless the caller's line is "
            "there).\n"
            "NIMB_SPEAKER=beeper: unknown value (known: alsa, alsa:DEVICE, console, bell, "
            "wav:PATH, off, auto); the door goes on as with auto (the first that works of alsa, "
            "console and bell).\n"
            "NIMB_CALLER_DEL=bs: unknown value (known: delete, backspace); the caller's line "
            "decides what DEL is (Backspace on a socket or stdio, Delete on a device).\n"
            "Unable to initialize fossil driver!!\n"
            "NIMB_COM1=fd:abc: not a descriptor number; fd:N takes the number of the socket the "
            "board leaves open, as in fd:3\n"
            "\a\a\a\n");
}

}  // namespace
}  // namespace nimb::test
