// The page's notification hook on the simulated platform: the program NIMB_PAGE_HOOK names is
// started when a page starts and when it ends, with the caller's data after "--" and in its
// environment, once for each, whatever ends the page; without the setting nothing starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

// The arguments a start and an end give after the hook's own.
std::vector<std::string> Started(const std::string& kind) {
  return {"start", "--", "3", "John Doe", "Johnny", "help me", kind};
}
std::vector<std::string> Ended(const std::string& kind, const std::string& outcome) {
  return {"end", "--", "3", "John Doe", "Johnny", "help me", kind, outcome};
}

struct HookCase {
  const char* name;
  int pageStatus;
  std::vector<Step> steps;
  std::vector<std::vector<std::string>> runs;  // each start's arguments after the hook's own
};

void PrintTo(const HookCase& c, std::ostream* os) {
  *os << c.name;
}

class PageHookRun : public ::testing::TestWithParam<HookCase>, protected PageFixture {
 protected:
  // The hook's arguments of each start, without the program and its fixed arguments.
  std::vector<std::vector<std::string>> HookRuns() const {
    std::vector<std::vector<std::string>> runs;
    for (const SimOs::DetachedStart& start : sim.os.DetachedStarts()) {
      EXPECT_EQ(std::vector<std::string>(start.argv.begin(), start.argv.begin() + 2),
                (std::vector<std::string>{"/opt/hooks/page", "--quiet"}));
      runs.emplace_back(start.argv.begin() + 2, start.argv.end());
    }
    return runs;
  }
};

TEST_P(PageHookRun, StartsAndEndsOnceForEachPage) {
  sim.os.SetEnv("NIMB_PAGE_HOOK", "/opt/hooks/page  --quiet");
  PageStatus(GetParam().pageStatus);
  RunPage(GetParam().steps);
  EXPECT_EQ(HookRuns(), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Page, PageHookRun,
    ::testing::Values(HookCase{"Answered",
                               3,
                               {kReason, AtFrame(10, 3, Side::Sysop, "c"), kEndChat},
                               {Started("normal"), Ended("normal", "answered")}},
                      HookCase{"Refused",
                               3,
                               {kReason, AtFrame(10, 3, Side::Sysop, "x"), kWaveKey},
                               {Started("normal"), Ended("normal", "refused")}},
                      HookCase{"Abandoned",
                               3,
                               {kReason, AtFrame(10, 3, Side::Caller, "x"), kWaveKey},
                               {Started("normal"), Ended("normal", "abandoned")}},
                      HookCase{"UnansweredAndTheOfferDeclined",
                               3,
                               {kReason, kDecline},
                               {Started("normal"), Ended("normal", "unanswered")}},
                      // An unanswered page that goes on as an emergency page is two pages.
                      HookCase{"UnansweredThenAnEmergencyAnswered",
                               3,
                               {kReason, kAccept, Password("secret"),
                                AtFrame(10, 2, Side::Sysop, "c"), kEndChat},
                               {Started("normal"), Ended("normal", "unanswered"),
                                Started("emergency"), Ended("emergency", "answered")}},
                      HookCase{"EmergencyWithTheWrongPassword",
                               2,
                               {kReason, kAccept, Password("wrong"), kWaveKey},
                               {Started("emergency"), Ended("emergency", "wrong password")}},
                      HookCase{"EmergencyUnanswered",
                               2,
                               {kReason, kAccept, Password("Secret"), kWaveKey},
                               {Started("emergency"), Ended("emergency", "unanswered")}},
                      // Outside the hours with the offer declined there was no page.
                      HookCase{"NoPageOutsideTheHours", 2, {kReason, kDecline}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

class PageHookTest : public PageFixture, public ::testing::Test {};

TEST_F(PageHookTest, CarrierLostMidPageEndsThePageAsHungUp) {
  sim.os.SetEnv("NIMB_PAGE_HOOK", "/opt/hooks/page");
  PageStatus(3);
  sim.clock.When([this] { return Shows(FrameMarker(9, 2)); }, [this] { sim.line.DropCarrier(); });
  RunPage({kReason});
  ASSERT_EQ(sim.os.DetachedStarts().size(), 2u);
  EXPECT_EQ(sim.os.DetachedStarts()[1].argv.back(), "hung up");
}

TEST_F(PageHookTest, ValuesGoInTheEnvironmentInUtf8) {
  sim.os.SetEnv("NIMB_PAGE_HOOK", "/opt/hooks/page");
  // CP437 o-umlaut; USERON.BBS does not know the name, so the node is the default one.
  board.exitInfo.UserName = "J\x94rg Caller";
  PageStatus(3);
  RunPage({{kReasonField, Side::Caller, "caf\x82!\r"}, AtFrame(10, 2, Side::Sysop, "x"), kWaveKey});
  ASSERT_EQ(sim.os.DetachedStarts().size(), 2u);
  const SimOs::DetachedStart& end = sim.os.DetachedStarts()[1];
  const ProgramEnvironment expected = {{"NIMB_PAGE_EVENT", "end"},
                                       {"NIMB_PAGE_NODE", "1"},
                                       {"NIMB_PAGE_NAME", "J\u00F6rg Caller"},
                                       {"NIMB_PAGE_HANDLE", "Johnny"},
                                       {"NIMB_PAGE_REASON", "caf\u00E9!"},
                                       {"NIMB_PAGE_KIND", "normal"},
                                       {"NIMB_PAGE_OUTCOME", "refused"}};
  EXPECT_EQ(end.environment, expected);
  EXPECT_EQ(end.argv[4], "J\u00F6rg Caller");
}

TEST_F(PageHookTest, AHookThatCannotStartOrFailsIsLoggedAndThePageGoesOn) {
  sim.os.SetEnv("NIMB_PAGE_HOOK", "/opt/hooks/gone");
  sim.os.missingPrograms = {"/opt/hooks/gone"};
  PageStatus(3);
  EXPECT_EQ(RunPage({kReason, AtFrame(10, 3, Side::Sysop, "x"), kWaveKey}), 0);
  const std::vector<std::string> log = SystemLogAfterBanner();
  // One line for the page, not one for its start and another for its end.
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "Page hook /opt/hooks/gone not started: No such file or directory."),
            1);
  EXPECT_EQ(PagerLogAfterHeader().back(), "sYSOP aBORTED pAGE");

  // A hook that started but failed is named once it has been reaped, at the door's next wait:
  // the start's while the page runs, the end's while the wave waits.
  PageFixture failing;
  failing.sim.os.SetEnv("NIMB_PAGE_HOOK", "/opt/hooks/page");
  failing.sim.os.detachedExitCode = 1;
  failing.PageStatus(3);
  EXPECT_EQ(failing.RunPage({kReason, AtFrame(10, 3, Side::Sysop, "x"), kWaveKey}), 0);
  const std::vector<std::string> failed = failing.SystemLogAfterBanner();
  EXPECT_EQ(
      std::count(failed.begin(), failed.end(), "Page hook /opt/hooks/page ended with code 1."), 2);
}

TEST_F(PageHookTest, NothingStartsWithoutTheSetting) {
  PageStatus(3);
  RunPage({kReason, AtFrame(10, 3, Side::Sysop, "x"), kWaveKey});
  EXPECT_TRUE(sim.os.DetachedStarts().empty());
}

}  // namespace
}  // namespace nimb::test
