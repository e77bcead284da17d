// A board as `nimbtool mkboard` makes it, with nothing added: its language file holds the
// door's texts, so the caller on a pty reads the notices of the sysop's shell (ALT-J at the
// sysop's terminal, a tmux pane), which the door has no built-in words for.
#include <gtest/gtest.h>

#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1}
})";

TEST(BoardTextsTmux, ShellNoticesReachTheCallerOnABoardMadeByMkboard) {
  NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
  DoorSite site;
  CallerLine caller;
  TmuxSession sysop;
  site.InstallDoor();
  site.MakeBoard(kBoard);
  site.StartDoorIn(sysop,
                   {{"NIMB_COM1", caller.DoorSetting()}, {"SHELL", "/bin/sh"}, {"PS1", "shell> "}});
  ASSERT_TRUE(WaitForReasonField(caller));
  ASSERT_TRUE(WaitForReasonField(sysop));

  sysop.Keys({"M-j"});
  sysop.RowsOnceShown("shell>");
  EXPECT_TRUE(caller.WaitForRows(MainScreenWithShellTexts(false)));
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithShellTexts(false), caller.Rows());
  sysop.Type("exit");
  sysop.Keys({"Enter"});
  EXPECT_TRUE(caller.WaitForRows(MainScreenWithShellTexts(true)));
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithShellTexts(true), caller.Rows());

  caller.Type("\r");
  EXPECT_EQ(sysop.WaitForExit(), 0);
}

}  // namespace
}  // namespace nimb::test
