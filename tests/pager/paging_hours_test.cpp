// The paging decision at the edges of the day, on a clock the test sets (never the machine's):
// a board's paging hours 00:00-23:59 leave out 00:00 and 23:59, as the door compares the time
// with the start and the end strictly; PAGESTAT.RA holding 3 (what nimbtool mkboard writes) and
// a drop-file board whose nimb.toml gives no hours let the sysop be paged at every minute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

enum class Board { HoursOnly, AnyHourStatus, DropFileWithoutHours, DropFileWithHours };

struct EdgeCase {
  const char* name;
  Board board;
  int hour;
  int minute;
  bool paged;  // a normal page, else the not-now path
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

// A remote caller on telnet, as a board of today's kind names it in DOOR32.SYS.
const std::string kDoor32 =
    "2\r\n5\r\n38400\r\nToday BBS\r\n7\r\nJane Caller\r\nJC\r\n50\r\n42\r\n1\r\n3\r\n";

class PagingAtTheDaysEdges : public ::testing::TestWithParam<EdgeCase>, protected PageFixture {};

TEST_P(PagingAtTheDaysEdges, DecidesByTheClockTheTestSets) {
  const EdgeCase& c = GetParam();
  DateTime start = SimClock::DefaultStart();
  start.hour = c.hour;
  start.minute = c.minute;
  start.second = 0;
  sim.clock = SimClock(start);
  Configure({.emergency = 'N'});
  for (int day = 0; day < 7; ++day) {
    board.config.PagingStart[day] = "00:00";
    board.config.PagingEnd[day] = "23:59";
  }
  if (c.board == Board::AnyHourStatus) PageStatus(3);
  const bool dropFile =
      c.board == Board::DropFileWithoutHours || c.board == Board::DropFileWithHours;
  if (dropFile) {
    board.writeConfig = false;
    board.writeExitInfo = false;
    board.dorInfo.reset();
    sim.os.WriteFile("RA/DOOR32.SYS", kDoor32);
  }
  if (c.board == Board::DropFileWithHours) {
    std::string hours = "[paging]\n";
    for (const char* day :
         {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"}) {
      hours += std::string(day) + " = \"00:00-23:59\"\n";
    }
    sim.os.WriteFile("DOOR/nimb.toml", hours);
  }

  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);

  ASSERT_EQ(door->Bbs.BbsDetectState, dropFile ? kBoardDropFile : kBoardRemoteAccess);
  const std::string outcome =
      c.paged ? "sYSOP wAS pAGED bUT dID nOT rEPLY" : "uSER pAGED oUTSIDE oF pAGING hOURS";
  EXPECT_EQ(PagerLogAfterHeader(),
            (std::vector<std::string>{"REASON ENTERED FOR CHAT: help me", outcome}));
  const bool notNowShown = sim.line.sent.find("[NOTNOW]") != std::string::npos;
  EXPECT_EQ(notNowShown, !c.paged);
}

INSTANTIATE_TEST_SUITE_P(
    Pager, PagingAtTheDaysEdges,
    ::testing::Values(
        EdgeCase{"HoursAtMidnight", Board::HoursOnly, 0, 0, false},
        EdgeCase{"HoursAtOneMinutePastMidnight", Board::HoursOnly, 0, 1, true},
        EdgeCase{"HoursAtTwoMinutesToMidnight", Board::HoursOnly, 23, 58, true},
        EdgeCase{"HoursAtOneMinuteToMidnight", Board::HoursOnly, 23, 59, false},
        EdgeCase{"AnyHourStatusAtMidnight", Board::AnyHourStatus, 0, 0, true},
        EdgeCase{"AnyHourStatusAtOneMinuteToMidnight", Board::AnyHourStatus, 23, 59, true},
        EdgeCase{"DropFileAtMidnight", Board::DropFileWithoutHours, 0, 0, true},
        EdgeCase{"DropFileAtOneMinuteToMidnight", Board::DropFileWithoutHours, 23, 59, true},
        EdgeCase{"DropFileHoursAtMidnight", Board::DropFileWithHours, 0, 0, false},
        EdgeCase{"DropFileHoursAtNoon", Board::DropFileWithHours, 12, 0, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
