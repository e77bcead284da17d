// The real program at the sysop's terminal (a tmux pane) and what reaches that terminal: the
// start-up messages, which are also copied to stderr, drawn once by the local screen and
// following plainly after it; and NIMB_CONSOLE=tty for a door without a controlling terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/main_screen.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/process.h"
#include "harness/temp_dir.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

// A local caller's board without any language file.
constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Sysop Test", "BaudRate": 0, "Attribute1": 8},
  "languages": null
})";

// The three language messages of a start-up that finds no .RAL file at all.
const std::vector<std::string> kLanguageMessages = {
    "Unable to use requested .RAL file. Trying language 1.",
    "Unable to use language 1. Trying ENGLISH.RAL",
    "WARNING: Unable to open any .RAL file. Some text may be suppressed!",
};

class SysopTerminalTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    site.InstallDoor();
    site.MakeBoard(kBoard);
  }
  void TearDown() override {
    // A door in a session of its own outlives the pane's: one still running is ended by its
    // process id.
    const std::string pid = ReadFile(pidFile);
    if (!pid.empty() && !sysop.WaitForExit(Deadline(std::chrono::milliseconds(0)))) {
      kill(std::stoi(pid), SIGTERM);
    }
  }

  // The sysop answers the reason prompt with Enter (no reason: the door ends).
  void EndTheDoor() {
    ASSERT_TRUE(WaitForReasonField(sysop)) << "no reason field";
    sysop.Keys({"Enter"});
    ASSERT_EQ(sysop.WaitForExit(), 0) << "the door did not end";
  }

  DoorSite site;
  TmuxSession sysop;
  TempDir scratch{"zombrel-sysop"};
  const std::filesystem::path pidFile = scratch / "door.pid";
};

// The messages are on the local screen, row by row as the caller sees them, and nothing else
// is: their copies for stderr, which is this terminal, wait until the door has given it back
// and then follow plainly.
TEST_F(SysopTerminalTmux, StartUpMessagesAreDrawnOnceAndFollowPlainlyAfterTheDoor) {
  site.StartDoorIn(sysop);
  EXPECT_PRED_FORMAT2(SameRows, kLanguageMessages, sysop.RowsOnceShown(kLanguageMessages))
      << "while the door runs";
  ASSERT_NO_FATAL_FAILURE(EndTheDoor());
  EXPECT_EQ(sysop.Lines(), kLanguageMessages) << "after the door";
}

// Started in a session of its own, the door has no controlling terminal: NIMB_CONSOLE=tty says
// so and takes the terminal on its standard streams, drawing there and reading the keys there.
TEST_F(SysopTerminalTmux, TtyWithoutAControllingTerminalTakesTheOneOnStdio) {
  site.StartIn(sysop,
               {"/usr/bin/setsid", "-w", "/bin/sh", "-c", "echo $$ >\"$0\"; exec \"$1\"",
                pidFile.string(), ZOMBREL_BINARY},
               {{"NIMB_CONSOLE", "tty"}});
  const ScreenRows drawn = SysopMainScreen();
  EXPECT_PRED_FORMAT2(SameRows, drawn, sysop.RowsOnceShown(drawn)) << "nothing drawn";
  ASSERT_NO_FATAL_FAILURE(EndTheDoor());
  // Said before the door took the terminal (on two rows), and the start-up messages after it.
  const std::string note =
      "NIMB_CONSOLE=tty: no controlling terminal; the terminal on standard input and output is "
      "used.";
  std::vector<std::string> said = {note.substr(0, 80), note.substr(80)};
  said.insert(said.end(), kLanguageMessages.begin(), kLanguageMessages.end());
  EXPECT_EQ(sysop.Lines(), said);
}

// Without a controlling terminal or any other, NIMB_CONSOLE=tty says that nothing is drawn.
TEST(SysopTerminalChoice, TtyWithNoTerminalAtAllSaysSo) {
  TempDir noBoard("zombrel-noterm");
  ProcessOptions options;
  options.directory = noBoard.Path().string();  // no board: the door ends at once
  options.env = {{"NIMB_CONSOLE", "tty"}, {"NIMB_SPEAKER", "off"}};
  const auto result = RunProcess({"/usr/bin/setsid", "-w", ZOMBREL_BINARY}, options);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("NIMB_CONSOLE=tty: no controlling terminal; nothing is drawn and no "
                            "keys are read.\n"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace nimb::test
