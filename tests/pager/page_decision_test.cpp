// The page decision: the no-page test over NOPAGE.DAT's entries, and how the board's paging
// status, the configured page mode and the no-page list choose between the normal page (with or
// without tone) and the not-now path.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pager/page_decision.h"

namespace zombrel {
namespace {

// Cases print as their names in failure messages.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

NoPageList ListOf(const std::vector<std::string>& entries) {
  NoPageList list;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    list[i] = ShortStr(entries[i], kNoPageNameLength);
  }
  return list;
}

struct NoPageCase {
  const char* name;
  std::vector<std::string> entries;
  const char* userName;
  const char* handle;
  bool listed;
};

class PageDecisionNoPage : public ::testing::TestWithParam<NoPageCase> {};

TEST_P(PageDecisionNoPage, ComparesWholeUpperCasedNames) {
  const NoPageCase& c = GetParam();
  EXPECT_EQ(InNoPageList(ListOf(c.entries), c.userName, c.handle), c.listed);
}

const std::vector<std::string> kTenNames = {"Ann", "Ben", "Cid", "Dan", "Eve",
                                            "Fay", "Gus", "Hal", "Ivy", "Johnny"};

INSTANTIATE_TEST_SUITE_P(
    PageDecision, PageDecisionNoPage,
    ::testing::Values(
        NoPageCase{"EmptyList", {}, "John Doe", "Johnny", false},
        NoPageCase{"UserName", {"John Doe"}, "John Doe", "Johnny", true},
        NoPageCase{"UserNameOtherCase", {"jOHN dOE"}, "John Doe", "Johnny", true},
        NoPageCase{"HandleAnyCase", {"Somebody", "JOHNNY"}, "John Doe", "johnny", true},
        NoPageCase{"TenthEntry", kTenNames, "John Doe", "Johnny", true},
        NoPageCase{"PartOfTheNameIsNotEnough", {"John"}, "John Doe", "Johnny", false},
        NoPageCase{"TrailingBlankCounts", {"Johnny "}, "John Doe", "Johnny", false},
        NoPageCase{"StopsAtTheFirstEmptyEntryAfterTheFirst",
                   {"Ann", "", "Johnny"},
                   "John Doe",
                   "Johnny",
                   false},
        NoPageCase{"EmptyFirstEntryHidesTheNamesBelow",
                   {"", "John Doe", "Johnny"},
                   "John Doe",
                   "Johnny",
                   false},
        // An empty entry is no name: a caller without a handle is not on an empty list (the
        // door creates NOPAGE.DAT empty), nor is one without a name.
        NoPageCase{"EmptyListAndNoHandle", {}, "John Doe", "", false},
        NoPageCase{"EmptyListNoNameNoHandle", {}, "", "", false},
        NoPageCase{"EmptyFirstEntryThenNamesAndNoHandle", {"", "John Doe"}, "John Doe", "", false},
        NoPageCase{"NoHandleButNameListed", {"John Doe"}, "John Doe", "", true},
        NoPageCase{"Cp437UmlautUpperCased", {"J\x81rgen"}, "J\x9ARGEN", "", true},
        NoPageCase{"Cp437CapitalInListSmallInName",
                   {"\x8E"
                    "rger"},
                   "x",
                   "\x84RGER",
                   true},
        NoPageCase{"Cp437DifferentLetters", {"J\x81rgen"}, "JORGEN", "J\x94rgen", false}),
    [](const auto& test) { return std::string(test.param.name); });

// One row of the decision: what the run knows, and what it does.
struct DecisionCase {
  const char* name;
  bool inNoPageList;
  char configuredMode;
  bool sysopAvailable;
  char emergencyEnabled;
  bool scrollLockQuiet;
  PagePath path;
  bool tone;       // for the normal page: whether its frames sound
  bool emergency;  // for the not-now path: whether the emergency page is offered
};

class PageDecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(PageDecisionTable, ChoosesThePathAndTheTone) {
  const DecisionCase& c = GetParam();
  // A caller on the no-page list runs with page mode Y, whatever is configured.
  const char mode = c.inNoPageList ? 'Y' : c.configuredMode;
  const PageDecision decision =
      DecidePage(c.sysopAvailable, mode, c.inNoPageList, c.emergencyEnabled);
  ASSERT_EQ(decision.path, c.path);
  if (c.path == PagePath::NormalPage) {
    EXPECT_EQ(PageHasTone(decision.pageMode, c.scrollLockQuiet, c.sysopAvailable), c.tone);
    EXPECT_FALSE(decision.offerEmergency);
  } else {
    EXPECT_EQ(decision.offerEmergency, c.emergency);
  }
}

constexpr auto kNormal = PagePath::NormalPage;
constexpr auto kNotNow = PagePath::NotNow;

INSTANTIATE_TEST_SUITE_P(
    PageDecision, PageDecisionTable,
    ::testing::Values(
        // Not listed, sysop available.
        DecisionCase{"N_Available", false, 'N', true, 'Y', false, kNormal, true, false},
        DecisionCase{"LowerN_Available", false, 'n', true, 'Y', false, kNormal, true, false},
        DecisionCase{"O_Available", false, 'O', true, 'N', false, kNormal, true, false},
        DecisionCase{"LowerO_Available", false, 'o', true, 'N', false, kNormal, true, false},
        DecisionCase{"N_AvailableScrollLock", false, 'N', true, 'Y', true, kNormal, false, false},
        DecisionCase{"O_AvailableScrollLock", false, 'O', true, 'Y', true, kNormal, false, false},
        DecisionCase{"V_Available", false, 'V', true, 'Y', false, kNormal, true, false},
        DecisionCase{"V_AvailableScrollLock", false, 'V', true, 'Y', true, kNormal, true, false},
        DecisionCase{"LowerV_Available", false, 'v', true, 'Y', false, kNormal, false, false},
        DecisionCase{"F_Available", false, 'F', true, 'Y', false, kNormal, false, false},
        DecisionCase{"LowerF_Available", false, 'f', true, 'Y', false, kNormal, false, false},
        DecisionCase{"Other_Available", false, 'X', true, 'Y', false, kNormal, false, false},
        DecisionCase{"Blank_Available", false, ' ', true, 'Y', false, kNormal, false, false},
        // Not listed, sysop not available: F and O still page, without tone.
        DecisionCase{"F_NotAvailable", false, 'F', false, 'Y', false, kNormal, false, false},
        DecisionCase{"O_NotAvailable", false, 'O', false, 'Y', false, kNormal, false, false},
        DecisionCase{"LowerO_NotAvailable", false, 'o', false, 'Y', false, kNormal, false, false},
        DecisionCase{"LowerF_NotAvailable", false, 'f', false, 'N', false, kNormal, false, false},
        // Not listed, sysop not available, any other mode: not now, offer when enabled.
        DecisionCase{"N_NotAvailableEmergency", false, 'N', false, 'Y', false, kNotNow, false,
                     true},
        DecisionCase{"N_NotAvailableLowerY", false, 'N', false, 'y', false, kNotNow, false, true},
        DecisionCase{"N_NotAvailableNoEmergency", false, 'N', false, 'N', false, kNotNow, false,
                     false},
        DecisionCase{"N_NotAvailableOtherEmergency", false, 'N', false, 'J', false, kNotNow, false,
                     false},
        DecisionCase{"V_NotAvailable", false, 'V', false, 'Y', false, kNotNow, false, true},
        DecisionCase{"LowerV_NotAvailable", false, 'v', false, 'Y', false, kNotNow, false, true},
        DecisionCase{"Other_NotAvailable", false, 'X', false, 'Y', false, kNotNow, false, true},
        // Listed: silent when available, not now without an offer otherwise.
        DecisionCase{"Listed_N_Available", true, 'N', true, 'Y', false, kNormal, false, false},
        DecisionCase{"Listed_V_Available", true, 'V', true, 'Y', false, kNormal, false, false},
        DecisionCase{"Listed_O_NotAvailable", true, 'O', false, 'Y', false, kNotNow, false, false},
        DecisionCase{"Listed_F_NotAvailable", true, 'F', false, 'Y', false, kNotNow, false, false},
        DecisionCase{"Listed_N_NotAvailable", true, 'N', false, 'Y', false, kNotNow, false, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PageDecisionMode, PageOutsideTheHoursRunsWithModeN) {
  // F and O outside the hours go on as N; inside them the configured mode is kept.
  EXPECT_EQ(DecidePage(false, 'o', false, 'N').pageMode, 'N');
  EXPECT_EQ(DecidePage(false, 'F', false, 'N').pageMode, 'N');
  EXPECT_EQ(DecidePage(true, 'o', false, 'N').pageMode, 'o');
  EXPECT_EQ(DecidePage(true, 'V', false, 'N').pageMode, 'V');
}

TEST(PageDecisionMode, CapitalVSoundsWhateverTheStatus) {
  // The emergency page runs with V while the sysop is not available, and with Scroll Lock on.
  EXPECT_TRUE(PageHasTone('V', true, false));
  EXPECT_FALSE(PageHasTone('N', false, false));
  EXPECT_FALSE(PageHasTone('Y', false, true));
}

}  // namespace
}  // namespace zombrel
