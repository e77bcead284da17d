// The built program with a caller on a socket (telnet, and raw) who closes the connection while
// the door writes to it: in the middle of a screen far larger than the socket holds, and during
// the page's animation. Each write after that finds no reader; the door is not killed by it
// (no SIGPIPE), it takes the closed socket for a lost carrier and ends through its shut-down.
#include <gtest/gtest.h>

#include <string>

#include "board/records.h"
#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/page_frames.h"
#include "harness/test_board.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

// Far more than a socket's buffers hold, so the door is still writing when the caller leaves.
std::string HugeScreen() {
  std::string screen = "\x1B[2J";
  for (int row = 1; row <= 40000; ++row) {
    screen += "row " + std::to_string(row) + " of a screen the caller leaves\r\n";
  }
  return screen;
}

enum class Moment { InAHugeScreen, DuringThePage };

struct Departure {
  const char* name;
  bool raw;  // fd:N:raw, no telnet
  Moment moment;
};

class CallerGone : public ::testing::TestWithParam<Departure> {
 protected:
  void SetUp() override {
    site.InstallDoor();
    site.MakeBoard(kRemoteCallerBoard);
    if (GetParam().moment == Moment::InAHugeScreen) {
      WriteFile(site.Door() / "ANSIS" / "ZOMBAIN.ANS", HugeScreen());
    } else {
      site.InstallPageScreens();
      WriteFile(site.Door() / "DIE_ZOMB.CFG", PageConfig({}));
      WriteFile(site.Board() / "PAGESTAT.RA", "3\r\n");
    }
    record = site.BoardFile("EXITINFO.BBS");
  }

  // Waits for the moment, the caller's side still reading; true once it has come.
  bool ReachTheMoment(CallerLine& caller) {
    if (GetParam().moment == Moment::InAHugeScreen) {
      return caller.WaitForText("row 2000 of a screen");
    }
    if (!WaitForField(caller, kPageReasonField)) return false;
    caller.Type("help me\r");
    return caller.WaitForText(FrameMarker(10, 3));
  }

  DoorSite site;
  std::string record;
};

TEST_P(CallerGone, MidWriteIsALostCarrierNotAKilledDoor) {
  CallerLine caller(CallerLine::Kind::TelnetSocket);
  const std::string line = caller.DoorSetting() + (GetParam().raw ? ":raw" : "");
  auto door = site.StartDoor(line);
  ASSERT_TRUE(ReachTheMoment(caller)) << "the door never got there";
  caller.HangUp();

  const ProcessResult result = door->Wait();
  EXPECT_TRUE(result.exited) << "killed by signal " << result.code;
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(site.BoardFile("RA.LOG").find("Carrier lost."), std::string::npos)
      << site.BoardFile("RA.LOG");
  if (GetParam().moment == Moment::InAHugeScreen) {
    ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  } else {
    const auto written = FromBytes<ExitInfoRecord>(site.BoardFile("EXITINFO.BBS"));
    EXPECT_EQ(written.PageReason.view(), "help me") << "the record was not written back";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sockets, CallerGone,
    ::testing::Values(Departure{"TelnetInAHugeScreen", false, Moment::InAHugeScreen},
                      Departure{"RawInAHugeScreen", true, Moment::InAHugeScreen},
                      Departure{"TelnetDuringThePage", false, Moment::DuringThePage},
                      Departure{"RawDuringThePage", true, Moment::DuringThePage}),
    [](const ::testing::TestParamInfo<Departure>& departure) {
      return std::string(departure.param.name);
    });

}  // namespace
}  // namespace nimb::test
