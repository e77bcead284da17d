// The real program at the sysop's terminal (a tmux pane), a local caller: the screens drawn,
// the status line on rows 24 and 25, its pages switched with the function keys, the reason
// typed at the keyboard.
#include <gtest/gtest.h>

#include "e2e/log_lines.h"
#include "e2e/main_screen.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Sysop Test", "Handle": "ST", "BaudRate": 0, "Attribute1": 8}
})";

ScreenRows WithStatusLine(ScreenRows rows, const std::string& first, const std::string& second) {
  rows.resize(23);
  rows.push_back(first);
  rows.push_back(second);
  return rows;
}

TEST(ProgramTmux, StatusLinePagesAndTheReasonAtTheSysopsKeyboard) {
  NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
  DoorSite site;
  site.InstallDoor();
  site.MakeBoard(kBoard);
  // The sysop may be paged at any hour (the board's hours leave out the minute of midnight).
  WriteFile(site.Board() / "PAGESTAT.RA", "3\r\n");
  TmuxSession sysop;
  site.StartDoorIn(sysop);

  // The pager's banner is the help page of the status line, on rows 24 and 25, below the main
  // screen. Keys typed while the main screen is still being shown are read and dropped at its
  // end, so each key waits for the reason field.
  ASSERT_TRUE(WaitForReasonField(sysop));
  EXPECT_PRED_FORMAT2(
      SameRows,
      WithStatusLine(MainScreenWithReasonField(),
                     "                       [───══[vORNAX^sET zOMBREL pAGER v1.2b]══───]",
                     "                          [───══[ cODED bY pRAXUS & jUN7 ]══───]"),
      sysop.Rows());

  // F1: the caller's page.
  sysop.Keys({"F1"});
  const ScreenRows callersPage = WithStatusLine(
      MainScreenWithReasonField(),
      "Sysop Test of Anytown at 0 bps                            [PAGE ON]  [Line: 1]",
      "Security: 100   Time: 60 mins              [ANSI]                    [F9]=Help");
  EXPECT_PRED_FORMAT2(SameRows, callersPage, sysop.RowsOnceShown(callersPage));
  // F10: the rows are free.
  sysop.Keys({"F10"});
  const ScreenRows noStatusLine = WithStatusLine(MainScreenWithReasonField(), "", "");
  EXPECT_PRED_FORMAT2(SameRows, noStatusLine, sysop.RowsOnceShown(noStatusLine));

  // The reason typed at the keyboard reaches the logs and pages the sysop, who is the local
  // caller too: the sysop's key refuses the page, and Enter at the wave ends the door.
  sysop.Type("need a hand");
  sysop.Keys({"Enter"});
  ASSERT_TRUE(sysop.WaitForText("PRESS C TO CHAT", 0)) << "no page";
  sysop.Keys({"n"});
  ASSERT_TRUE(sysop.WaitForText("PReSS eNTeR")) << "no wave";
  sysop.Keys({"Enter"});
  EXPECT_EQ(sysop.WaitForExit(), 0);
  EXPECT_EQ(
      LogLines(site.DoorFile("ZOMB.LOG")),
      (std::vector<std::string>{"---", "DD-MM-YY HH:MM:SS", "Sysop Test (ST )",
                                "REASON ENTERED FOR CHAT: need a hand", "sYSOP aBORTED pAGE"}));
  EXPECT_EQ(
      LogLines(site.BoardFile("RA.LOG")),
      (std::vector<std::string>{SystemLogBanner("01"),
                                "> DD-Mmm HH:MM:SS RA01 rEASON eNTERED fOR cHAT: need a hand"}));
}

}  // namespace
}  // namespace nimb::test
