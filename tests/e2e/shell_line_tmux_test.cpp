// ALT-J in the real program with the sysop in a tmux pane and the caller on a line the door
// inherited: a telnet socket (the door's own copy, as a board hands it down) and stdio. The
// shell is the sysop's alone, the caller stays connected through it, and the line works on
// afterwards as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/loopback_listener.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8,
               "LanguageNumber": 1},
  "dorinfo": {"ComPort": 1}
})";

// The sysop's shell, and what it shows at the sysop's terminal.
const std::map<std::string, std::string> kShell = {{"SHELL", "/bin/sh"}, {"PS1", "shell> "}};
const ScreenRows kInShell = {"shell> echo inside-the-shell", "inside-the-shell", "shell>"};

// What the reason field takes of typed keys: the control codes are left out.
std::string Printable(std::string keys) {
  std::erase_if(keys, [](char c) { return static_cast<unsigned char>(c) < 32; });
  return keys;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A remote caller's board, with the shell texts of the sample language file, and the door.
class ShellLineTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    site.InstallDoor();
    site.MakeBoard(kBoard);
    site.BuildLanguage(site.Door() / "ENGLISH.TXT", "ENGLISH.RAL");
  }

  // The sysop waits for the reason field, opens the shell, runs a command in it and leaves it;
  // meanwhile the caller types `typedAhead`. Both see the door's screen as before, with the
  // shell's texts; the caller's keys were kept for the reason field, which takes them where
  // the second text left the cursor, at the start of row 22.
  void ShellAtTheSysopsTerminal(CallerLine& caller, const std::string& typedAhead = "") {
    ASSERT_TRUE(WaitForReasonField(sysop)) << "the door did not start";
    sysop.Keys({"M-j"});
    ASSERT_TRUE(sysop.WaitForText("shell>")) << "no shell at the sysop's terminal";
    EXPECT_TRUE(caller.WaitForRows(MainScreenWithShellTexts(false)));
    EXPECT_PRED_FORMAT2(SameRows, MainScreenWithShellTexts(false), caller.Rows());
    caller.Type(typedAhead);
    sysop.Type("echo inside-the-shell");
    sysop.Keys({"Enter"});
    EXPECT_PRED_FORMAT2(SameRows, kInShell, sysop.RowsOnceShown(kInShell))
        << "the shell's output did not show at the sysop's terminal";
    sysop.Type("exit");
    sysop.Keys({"Enter"});
    ScreenRows back = MainScreenWithShellTexts(true);
    back[21] = WrittenOver(back[21], 1, Printable(typedAhead));
    EXPECT_PRED_FORMAT2(SameRows, WithBanner(back), sysop.RowsOnceShown(WithBanner(back)))
        << "not back in the door";
    EXPECT_TRUE(caller.WaitForRows(back));
    EXPECT_PRED_FORMAT2(SameRows, back, caller.Rows()) << "the caller was not told of the return";
  }

  // The caller's reason reaches the pager's log; the sysop hangs up (ALT-H) on the page.
  void ExpectTheReasonAndHangUp(const std::string& reason) {
    EXPECT_TRUE(Eventually([&] {
      return site.DoorFile("ZOMB.LOG").find("REASON ENTERED FOR CHAT: " + reason + "\r\n") !=
             std::string::npos;
    })) << site.DoorFile("ZOMB.LOG");
    sysop.Keys({"M-h"});
    EXPECT_EQ(sysop.WaitForExit(), 0);
  }

  DoorSite site;
  TmuxSession sysop;
};

TEST_F(ShellLineTmux, AltJOnATelnetLineKeepsTheCallerAndTheTelnetState) {
  LoopbackListener listener;
  ASSERT_NE(listener.Port(), 0);
  // bash connects and hands the socket to the door as descriptor 3, its only copy. (bash drops
  // PS1 from the environment of a shell that is not interactive.)
  auto env = kShell;
  env["NIMB_COM1"] = "fd:3";
  site.StartIn(
      sysop,
      {"/bin/bash", "-c",
       "PS1='shell> ' exec \"$0\" 3<>/dev/tcp/127.0.0.1/" + std::to_string(listener.Port()),
       ZOMBREL_BINARY},
      env);
  const int connection = listener.Accept();
  ASSERT_GE(connection, 0) << "the door never connected";
  CallerLine caller(CallerLine::Kind::TelnetSocket, connection);

  ASSERT_NO_FATAL_FAILURE(ShellAtTheSysopsTerminal(caller));
  const std::size_t afterShell = caller.Received().size();
  caller.Type("after the shell\r");
  ExpectTheReasonAndHangUp("after the shell");
  caller.ReadToTheEnd();
  const std::string wire = caller.Received();
  EXPECT_EQ(Count(wire, std::string("\xFF\xFB\x00", 3)), 1u)
      << "IAC WILL BINARY once: no second negotiation";
  EXPECT_EQ(wire.find(std::string("\r\0", 2), afterShell), std::string::npos)
      << "a CR went out as CR NUL: the binary mode was forgotten";
}

TEST_F(ShellLineTmux, AltJWithTheCallerOnStdioGivesTheShellOnlyToTheSysop) {
  TempDir fifos("zombrel-stdio-caller");
  const fs::path toDoor = fifos / "to-door";
  const fs::path fromDoor = fifos / "from-door";
  ASSERT_EQ(mkfifo(toDoor.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(fromDoor.c_str(), 0600), 0);
  // Opened both ways, a FIFO never blocks the door's shell in its open and never reads as
  // ended while the door has not opened it yet.
  const int reading = open(fromDoor.c_str(), O_RDWR | O_CLOEXEC);
  const int typing = open(toDoor.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  ASSERT_GE(typing, 0);
  CallerLine caller(reading, typing);
  // The sysop's terminal is the pane (the door's controlling terminal); the caller the FIFOs.
  auto env = kShell;
  env["NIMB_COM1"] = "stdio";
  env["NIMB_CONSOLE"] = "tty";
  site.StartIn(sysop,
               {"/bin/sh", "-c", "exec \"$0\" <\"$1\" >\"$2\"", ZOMBREL_BINARY, toDoor.string(),
                fromDoor.string()},
               env);

  ASSERT_NO_FATAL_FAILURE(ShellAtTheSysopsTerminal(caller, "touch caller-was-here\n"));
  caller.Type("\r");
  ExpectTheReasonAndHangUp("touch caller-was-here");
  EXPECT_FALSE(fs::exists(site.Board() / "caller-was-here"))
      << "the caller's keys ran in the shell";
  EXPECT_EQ(caller.Received().find("inside-the-shell"), std::string::npos)
      << "the shell's output reached the caller";
}

}  // namespace
}  // namespace nimb::test
