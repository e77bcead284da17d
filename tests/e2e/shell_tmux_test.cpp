// ALT-J in the real program at the sysop's terminal (a tmux pane): a shell there, and back to
// the door with its screen and status line; the caller on a pty is told both ways. Caller and
// sysop see the same picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8,
               "LanguageNumber": 1},
  "dorinfo": {"ComPort": 1}
})";

class ShellTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    site.InstallDoor();
    site.MakeBoard(kBoard);
    // The sample language file, which words the shell texts.
    site.BuildLanguage(site.Door() / "ENGLISH.TXT", "ENGLISH.RAL");
    site.StartDoorIn(
        sysop, {{"NIMB_COM1", caller.DoorSetting()}, {"SHELL", "/bin/sh"}, {"PS1", "shell> "}});
  }

  DoorSite site;
  CallerLine caller;
  TmuxSession sysop;
};

TEST_F(ShellTmux, CallerAndSysopSeeTheSameMainScreen) {
  ASSERT_TRUE(WaitForReasonField(caller));
  ASSERT_TRUE(WaitForReasonField(sysop));
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
  // Cell for cell, colours too, above the sysop's status line.
  EXPECT_PRED_FORMAT2(SameCells, TopRows(caller.Cells(), 23), TopRows(sysop.Cells(), 23));
  caller.Type("\r");
  EXPECT_EQ(sysop.WaitForExit(), 0);
}

TEST_F(ShellTmux, AltJOpensAShellAndExitReturnsToTheDoor) {
  ASSERT_TRUE(WaitForReasonField(sysop));
  sysop.Keys({"M-j"});
  // The shell on the sysop's own screen, the door's put away.
  sysop.RowsOnceShown("shell>");
  sysop.Type("echo inside-the-shell");
  sysop.Keys({"Enter"});
  const ScreenRows inShell = {"shell> echo inside-the-shell", "inside-the-shell", "shell>"};
  EXPECT_PRED_FORMAT2(SameRows, inShell, sysop.RowsOnceShown(inShell));
  EXPECT_TRUE(caller.WaitForRows(MainScreenWithShellTexts(false)));
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithShellTexts(false), caller.Rows());

  sysop.Type("exit");
  sysop.Keys({"Enter"});
  // Back in the door: its screen with both texts, the status line below.
  const ScreenRows door = WithBanner(MainScreenWithShellTexts(true));
  EXPECT_PRED_FORMAT2(SameRows, door, sysop.RowsOnceShown(door));
  EXPECT_TRUE(caller.WaitForRows(MainScreenWithShellTexts(true)));
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithShellTexts(true), caller.Rows());
  EXPECT_PRED_FORMAT2(SameCells, TopRows(caller.Cells(), 23), TopRows(sysop.Cells(), 23));

  // The caller ends the door with an empty reason.
  caller.Type("\r");
  EXPECT_EQ(sysop.WaitForExit(), 0);
}

}  // namespace
}  // namespace nimb::test
