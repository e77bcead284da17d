// The caller ban check at the start of a normal page: exactly ten pairs of field and name, and
// what a hit does to a remote caller (security 0, the alert, the line dropped, the door ended
// before the first frame) and to a local one (the same, but the page goes on).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

// Cases print as their names in failure messages.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const std::string kAlert = "LAMER ALERT! VEXOR SPIKE/JON TARK/MORDWICKE DETECTED! [CLICK!]";
const std::string kNotice1 = "eRROR: lAME uSER fOUND oN yOUR BBS";
const std::string kNotice3 = "zOMBREl pAGER wILL hANG uP tHIS uSER nOW";

struct BanCase {
  const char* name;
  const char* userName;
  const char* handle;
  bool hit;
};

class PageBanCheck : public ::testing::TestWithParam<BanCase>, protected PageFixture {};

TEST_P(PageBanCheck, ComparesExactlyTheTenPairs) {
  board.exitInfo.UserName = GetParam().userName;
  board.exitInfo.Handle = GetParam().handle;
  Configure({.emergency = 'N'});
  PageStatus(3);
  std::string sysopSaw;
  sim.clock.When([this] { return Shows(kNotice1); },
                 [this, &sysopSaw] { sysopSaw = Row(0) + Row(1) + Row(2); });
  EXPECT_EQ(RunPage({{kReasonField, Side::Caller, "help me\r"}, {kWave, Side::Caller, "\r"}}), 0);

  const ExitInfoRecord record = WrittenRecord();
  const std::vector<std::string> log = SystemLogAfterBanner();
  if (GetParam().hit) {
    EXPECT_EQ(record.SecurityLevel, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"rEASON eNTERED fOR cHAT: help me", kAlert,
                                             "Carrier lost."}));
    // The sysop read the three texts; the caller was told nothing and saw no frame.
    EXPECT_NE(sysopSaw.find(kNotice3), std::string::npos) << sysopSaw;
    EXPECT_EQ(sim.line.sent.find("lAME"), std::string::npos);
    EXPECT_EQ(sim.line.sent.find("[S10F1]"), std::string::npos);
    EXPECT_TRUE(std::any_of(sim.line.calls.begin(), sim.line.calls.end(),
                            [](const std::string& call) { return call.starts_with("dtr 0"); }));
    EXPECT_TRUE(Tones().empty());
  } else {
    EXPECT_EQ(record.SecurityLevel, 100);
    EXPECT_EQ(log, std::vector<std::string>{"rEASON eNTERED fOR cHAT: help me"});
    EXPECT_EQ(Tones().size(), static_cast<std::size_t>(kPageStoredFrames));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Page, PageBanCheck,
    ::testing::Values(BanCase{"NameMordwicke", "Mordwicke", "", true},
                      BanCase{"HandleMordwicke", "John Doe", "mordwicke", true},
                      BanCase{"HandleVexor", "John Doe", "VeXoR", true},
                      BanCase{"NameVexor", "vexor", "Johnny", true},
                      BanCase{"HandleVex0r", "John Doe", "vex0r", true},
                      BanCase{"NameVex0r", "VEX0R", "", true},
                      BanCase{"NameJonTark", "Jon Tark", "Johnny", true},
                      BanCase{"HandleVexorSpike", "John Doe", "Vexor Spike", true},
                      BanCase{"HandleVex0rSpikeAnyCase", "John Doe", "vEX0r sPIKE", true},
                      BanCase{"NameVex0rSpike", "Vex0r Spike", "", true},
                      // Pairs that are not on the list.
                      BanCase{"NameVexorSpikeIsNoPair", "Vexor Spike", "Johnny", false},
                      BanCase{"HandleJonTarkIsNoPair", "John Doe", "Jon Tark", false},
                      BanCase{"PartOfAName", "Vexor Spiked", "Mordwick", false},
                      BanCase{"TrailingBlank", "Mordwicke ", "Johnny", false},
                      BanCase{"Nobody", "John Doe", "Johnny", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PageBanCheckLocal, ALocalCallerLosesTheLevelButThePageGoesOn) {
  PageFixture run;
  run.board.exitInfo.BaudRate = 0;  // local
  run.board.exitInfo.Handle = "Vexor";
  run.Configure({.emergency = 'N'});
  run.PageStatus(3);
  std::uint64_t noticeAt = 0;
  std::uint64_t firstFrameAt = 0;
  run.sim.clock.When([&] { return run.Shows(kNotice1); },
                     [&] { noticeAt = run.sim.clock.ElapsedMilliseconds(); });
  run.sim.clock.When([&] { return run.Shows("[S10F1]"); },
                     [&] { firstFrameAt = run.sim.clock.ElapsedMilliseconds(); });
  EXPECT_EQ(run.RunPage({{kReasonField, Side::Sysop, "help me\r"}, {kWave, Side::Sysop, "\r"}}), 0);
  EXPECT_EQ(run.WrittenRecord().SecurityLevel, 0);
  EXPECT_EQ(run.SystemLogAfterBanner(),
            (std::vector<std::string>{"rEASON eNTERED fOR cHAT: help me", kAlert}));
  EXPECT_EQ(run.Tones().size(), static_cast<std::size_t>(kPageStoredFrames));
  EXPECT_EQ(run.PagerLogAfterHeader().back(), "sYSOP wAS pAGED bUT dID nOT rEPLY");
  // Half a second (in clock ticks of 55 ms) to read the notice before the page.
  EXPECT_GE(firstFrameAt - noticeAt, 490u);
  EXPECT_LT(firstFrameAt - noticeAt, 600u);
}

}  // namespace
}  // namespace nimb::test
