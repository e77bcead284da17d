// Every ending of a page, one row each, on the simulated platform with a remote caller: what
// ZOMB.LOG and the board's log say, what the caller's record holds afterwards, which screens
// reached the caller in which order, and the tones that sounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "pager/page_fixture.h"
#include "support/scan_codes.h"

namespace nimb::test {
namespace {

// Cases print as their names in failure messages.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
// A failing case is reported by a name such as EmergencyDeclined instead of a dump of its fields.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// What the caller was shown, in order: the screens' markers and the texts the page writes.
const std::vector<std::string> kShownTexts = {
    "[ZOMBAIN]", "[NOTNOW]", "[NOTHERE]",
    "[PASSWD]",  "[RIGHT]",  kQuestion,
    "INCORRECT", kWave,      "vORNAX^sET zOMBREL pAGER V1.2b"};
// Repeats the last entry of kShownTexts. The two must stay equal, since ShownInOrder returns the
// text from the table and the cases expect this one.
const std::string kCreditsShown = "vORNAX^sET zOMBREL pAGER V1.2b";

// Finds every place of every known text, sorts the finds by position and keeps the texts. Output
// with [ZOMBAIN], then the wave twice, then the credits gives three entries. Text that is not in
// the table is ignored, so a new screen has to be added there before a case can expect it.
std::vector<std::string> ShownInOrder(const std::string& sent) {
  std::vector<std::pair<std::size_t, std::string>> found;
  for (const std::string& text : kShownTexts) {
    for (std::size_t at = sent.find(text); at != std::string::npos; at = sent.find(text, at + 1)) {
      found.emplace_back(at, text);
    }
  }
  // Pairs compare by their first member, so the position in the output decides the order and not
  // the place in kShownTexts.
  std::sort(found.begin(), found.end());
  std::vector<std::string> shown;
  for (const auto& [at, text] : found) {
    // Only neighbours are merged. A screen that returns after another one is listed again, as
    // [ZOMBAIN] is when an emergency page follows an unanswered normal page.
    if (shown.empty() || shown.back() != text) shown.push_back(text);  // the wave repeats
  }
  return shown;
}

struct EndingCase {
  const char* name;
  PageSettings settings;
  // Left empty, it keeps the paging status the fixture starts with.
  std::optional<int> pageStatus;
  bool scrollLock;
  // The whole content of NOPAGE.DAT with its line ends; when it is empty, the test writes no such
  // file.
  std::string noPageList;
  // Must hold at least one step, because the test reads the first one to learn whether a reason
  // was given.
  std::vector<Step> steps;
  std::vector<std::string> pagerLog;  // after the reason's line
  std::vector<std::string> shown;
  int tones;  // each at 800 Hz for the frame delay of 100 ms
};

class PageEnding : public ::testing::TestWithParam<EndingCase>, protected PageFixture {};

// One body checks every ending. It builds the expected logs and record from the case, so a row
// states only what differs: the settings, the steps, the lines after the reason, the screens and
// the number of tones.
TEST_P(PageEnding, LogsShowsRecordsAndSounds) {
  const EndingCase& c = GetParam();
  Configure(c.settings);
  if (c.pageStatus) PageStatus(*c.pageStatus);
  sim.keyboard.shiftFlags = c.scrollLock ? kScrollLock : 0;
  if (!c.noPageList.empty()) sim.os.WriteFile("DOOR/NOPAGE.DAT", c.noPageList);
  // Starts the wish for a chat at 0, so a 1 in the written record must come from this run.
  board.exitInfo.WantsChat = 0;

  EXPECT_EQ(RunPage(c.steps), 0);

  // A lone Enter as the first step means that no reason was typed. Then both logs must stay empty,
  // the record keeps no reason, and no wish for a chat is set.
  const bool reasonGiven = c.steps.front().keys != "\r";
  std::vector<std::string> pagerLog;
  if (reasonGiven) pagerLog.push_back("REASON ENTERED FOR CHAT: help me");
  pagerLog.insert(pagerLog.end(), c.pagerLog.begin(), c.pagerLog.end());
  EXPECT_EQ(PagerLogAfterHeader(), pagerLog);
  // The board's log gets the reason and nothing about the ending, which goes to the pager's log
  // alone.
  EXPECT_EQ(SystemLogAfterBanner(),
            reasonGiven ? std::vector<std::string>{"rEASON eNTERED fOR cHAT: help me"}
                        : std::vector<std::string>{});
  const ExitInfoRecord record = WrittenRecord();
  // The chat clears the caller's wish; every other ending leaves it for the board.
  const bool chatted = std::find(c.pagerLog.begin(), c.pagerLog.end(), "sYSOP cHATTED wiTH uSER") !=
                       c.pagerLog.end();
  // The condition groups as (reasonGiven && !chatted) ? 1 : 0. A refused, aborted or unanswered
  // page therefore leaves 1, while a chat or an empty reason leaves 0.
  EXPECT_EQ(record.WantsChat, reasonGiven && !chatted ? 1 : 0);
  EXPECT_EQ(record.PageReason.view(), reasonGiven ? "help me" : "");
  EXPECT_EQ(record.SecurityLevel, 100);

  EXPECT_EQ(ShownInOrder(sim.line.sent), c.shown);
  // Compares pitch and length of each tone as well as their number; with 0 expected, a single tone
  // fails the case.
  EXPECT_EQ(Tones(), std::vector<Tone>(static_cast<std::size_t>(c.tones), Tone{800, 100}));
}

const std::vector<std::string> kNoneAfterTheReason = {};
const std::string kNotHours = "uSER pAGED oUTSIDE oF pAGING hOURS";
const std::string kNoReply = "sYSOP wAS pAGED bUT dID nOT rEPLY";
const std::string kChatted = "sYSOP cHATTED wiTH uSER";
// Emergency settings of a page outside the hours.
const PageSettings kModeN{};
// Differs from kModeN only in the emergency setting. Unanswered at status 3, kModeN leads to the
// question and this one to the wave.
const PageSettings kNoEmergency{.emergency = 'N'};

// A page of this mode that runs to its end without a key, with the emergency page off.
EndingCase Unanswered(const char* name, char mode, int status, bool scrollLock, int tones) {
  // Modes F and O, in either case, page even at status 2, so they end with [NOTHERE] and the
  // no-reply line. With N at status 2 the same helper expects [NOTNOW] and the line about the
  // paging hours. The tones are not derived here: each case states its own number.
  const bool notNow = status == 2 && mode != 'F' && mode != 'f' && mode != 'O' && mode != 'o';
  return {name,
          {.pageMode = mode, .emergency = 'N'},
          status,
          scrollLock,
          "",
          {kReason, kWaveKey},
          {notNow ? kNotHours : kNoReply},
          notNow ? std::vector<std::string>{"[ZOMBAIN]", "[NOTNOW]", kWave, kCreditsShown}
                 : std::vector<std::string>{"[ZOMBAIN]", "[NOTHERE]", kWave, kCreditsShown},
          tones};
}

// The emergency page outside the hours: the offer taken, the password typed, and then `steps`.
EndingCase Emergency(const char* name, std::string password, bool scrollLock,
                     std::vector<Step> then, std::vector<std::string> log,
                     std::vector<std::string> shownAfter, int tones) {
  // Every emergency case begins with these three steps, so a row passes only what follows the
  // password. For EmergencyRefused the pager's log becomes the line about the hours and then the
  // aborted emergency page, and [ZOMBAIN] comes a second time after [PASSWD].
  std::vector<Step> steps = {kReason, kAccept, Password(std::move(password))};
  steps.insert(steps.end(), then.begin(), then.end());
  std::vector<std::string> pagerLog = {kNotHours};
  pagerLog.insert(pagerLog.end(), log.begin(), log.end());
  std::vector<std::string> shown = {"[ZOMBAIN]", "[NOTNOW]", kQuestion, "[PASSWD]"};
  shown.insert(shown.end(), shownAfter.begin(), shownAfter.end());
  return {name, kModeN, 2, scrollLock, "", steps, pagerLog, shown, tones};
}

// The tones follow from the frame at which the page stops. Set 10 has 15 frames, so a key at frame
// 2 of set 9 gives 15 + 2 = 17. A page played to its end gives 128, and a normal page followed by
// an emergency page 256. The emergency page sounds at status 2 and through Scroll Lock. Its
// password is compared without regard to case, but one letter too many makes it wrong.
INSTANTIATE_TEST_SUITE_P(
    Page, PageEnding,
    ::testing::Values(
        // ---- the normal page's four endings ----
        EndingCase{"SysopAnswersWithC",
                   kModeN,
                   3,
                   false,
                   "",
                   {kReason, AtFrame(10, 3, Side::Sysop, "c"), kEndChat},
                   {kChatted},
                   {"[ZOMBAIN]"},
                   3},
        EndingCase{"SysopAnswersWithCapitalC",
                   kModeN,
                   3,
                   false,
                   "",
                   {kReason, AtFrame(9, 2, Side::Sysop, "C"), kEndChat},
                   {kChatted},
                   {"[ZOMBAIN]"},
                   17},
        EndingCase{"SysopRefusesWithAnotherKey",
                   kModeN,
                   3,
                   false,
                   "",
                   {kReason, AtFrame(10, 3, Side::Sysop, "x"), kWaveKey},
                   {"sYSOP aBORTED pAGE"},
                   {"[ZOMBAIN]", "[NOTNOW]", kWave, kCreditsShown},
                   3},
        EndingCase{"SysopRefusesWithAnExtendedKey",
                   kModeN,
                   3,
                   false,
                   "",
                   {kReason, AtFrame(10, 5, Side::Sysop, std::string("\0G", 2)), kWaveKey},
                   {"sYSOP aBORTED pAGE"},
                   {"[ZOMBAIN]", "[NOTNOW]", kWave, kCreditsShown},
                   5},
        EndingCase{"CallersCAborts",
                   kModeN,
                   3,
                   false,
                   "",
                   {kReason, AtFrame(10, 3, Side::Caller, "C"), kWaveKey},
                   {"uSER aBORTED pAGE"},
                   {"[ZOMBAIN]", kWave, kCreditsShown},
                   3},
        EndingCase{"NobodyAnswersThenTheOffer",
                   kModeN,
                   3,
                   false,
                   "",
                   {kReason, kDecline},
                   {kNoReply, "uSER dECIDED nOT tO eMERGENCY pAGE"},
                   {"[ZOMBAIN]", "[NOTHERE]", kQuestion, kCreditsShown},
                   128},
        EndingCase{"NobodyAnswersThenTheWave",
                   kNoEmergency,
                   3,
                   false,
                   "",
                   {kReason, kWaveKey},
                   {kNoReply},
                   {"[ZOMBAIN]", "[NOTHERE]", kWave, kCreditsShown},
                   128},
        EndingCase{"EmptyReasonShowsTheCredits",
                   kModeN,
                   3,
                   false,
                   "",
                   {kNoReason},
                   kNoneAfterTheReason,
                   {"[ZOMBAIN]", kCreditsShown},
                   0},
        // ---- the no-page list ----
        EndingCase{"NoPageCallerIsPagedSilentlyWithoutOffer",
                   kModeN,
                   3,
                   false,
                   "jOHNNY\r\n",
                   {kReason, kWaveKey},
                   {kNoReply},
                   {"[ZOMBAIN]", "[NOTHERE]", kWave, kCreditsShown},
                   0},
        EndingCase{"NoPageCallerOutsideTheHoursGetsNoOffer",
                   kModeN,
                   2,
                   false,
                   "Somebody\r\nJOHN DOE\r\n",
                   {kReason, kWaveKey},
                   {kNotHours},
                   {"[ZOMBAIN]", "[NOTNOW]", kWave, kCreditsShown},
                   0},
        // ---- every page mode, with the sysop pageable (3) and not (2) ----
        Unanswered("ModeN_Pageable", 'N', 3, false, 128),
        Unanswered("ModeN_NotNow", 'N', 2, false, 0),
        Unanswered("ModeO_Pageable", 'O', 3, false, 128),
        Unanswered("ModeO_NotNowPagesWithoutTone", 'O', 2, false, 0),
        Unanswered("ModeLowerO_NotNowPagesWithoutTone", 'o', 2, false, 0),
        Unanswered("ModeLowerN_Pageable", 'n', 3, false, 128),
        Unanswered("ModeF_Pageable", 'F', 3, false, 0),
        Unanswered("ModeF_NotNow", 'F', 2, false, 0),
        Unanswered("ModeV_Pageable", 'V', 3, false, 128),
        Unanswered("ModeV_NotNow", 'V', 2, false, 0),
        Unanswered("ModeLowerV_Pageable", 'v', 3, false, 0),
        Unanswered("ModeLowerV_NotNow", 'v', 2, false, 0),
        Unanswered("OtherMode_Pageable", 'X', 3, false, 0),
        // ---- Scroll Lock at the start ----
        Unanswered("ScrollLockSilencesModeN", 'N', 3, true, 0),
        Unanswered("ScrollLockSilencesModeO", 'O', 3, true, 0),
        Unanswered("CapitalVSoundsThroughScrollLock", 'V', 3, true, 128),
        // ---- the emergency page, outside the hours ----
        EndingCase{"EmergencyDeclined",
                   kModeN,
                   2,
                   false,
                   "",
                   {kReason, kDecline},
                   {kNotHours, "uSER dECIDED nOT tO eMERGENCY pAGE"},
                   {"[ZOMBAIN]", "[NOTNOW]", kQuestion, kCreditsShown},
                   0},
        Emergency("EmergencyAnsweredPasswordInOtherCase", "sECRET", false,
                  {AtFrame(10, 4, Side::Sysop, "c"), kEndChat}, {kChatted},
                  {"[ZOMBAIN]", "[RIGHT]"}, 4),
        Emergency("EmergencyWrongPassword", "Secrets", false, {kWaveKey},
                  {"eMERGENCY pAGE fAILED - wRONG pASSWORD eNTERED"},
                  {"INCORRECT", kWave, kCreditsShown}, 0),
        Emergency("EmergencyRefused", "Secret", false, {AtFrame(10, 4, Side::Sysop, "x"), kWaveKey},
                  {"sYSOP aBORTED eMERGENCY pAGE"},
                  {"[ZOMBAIN]", "[RIGHT]", "[NOTNOW]", kWave, kCreditsShown}, 4),
        Emergency("EmergencyAbandoned", "Secret", false,
                  {AtFrame(10, 4, Side::Caller, "x"), kWaveKey}, {"uSER aBORTED eMERGENCY pAGE"},
                  {"[ZOMBAIN]", "[RIGHT]", kWave, kCreditsShown}, 4),
        Emergency("EmergencyUnanswered", "Secret", false, {kWaveKey},
                  {"sYSOP dID nOT aNSWER eMERGENCY pAGE"},
                  {"[ZOMBAIN]", "[RIGHT]", "[NOTHERE]", kWave, kCreditsShown}, 128),
        Emergency("EmergencyBeepsThroughScrollLock", "Secret", true, {kWaveKey},
                  {"sYSOP dID nOT aNSWER eMERGENCY pAGE"},
                  {"[ZOMBAIN]", "[RIGHT]", "[NOTHERE]", kWave, kCreditsShown}, 128),
        // An unanswered normal page offers the emergency page, which then runs unanswered too.
        EndingCase{"NormalThenEmergencyBothUnanswered",
                   kModeN,
                   3,
                   false,
                   "",
                   {kReason, kAccept, Password("secret"), kWaveKey},
                   {kNoReply, "sYSOP dID nOT aNSWER eMERGENCY pAGE"},
                   {"[ZOMBAIN]", "[NOTHERE]", kQuestion, "[PASSWD]", "[ZOMBAIN]", "[RIGHT]",
                    "[NOTHERE]", kWave, kCreditsShown},
                   256}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- the answered page ----

// The paged chat does not count the caller's inactivity: it lasts five idle minutes and more,
// and when the sysop ends it the door ends, with both screens as the clear left them.
TEST(PageAnswered, ClearsTheScreenAndTheChatSurvivesFiveIdleMinutes) {
  PageFixture run;
  run.PageStatus(3);
  // Written by the watcher when the chat title shows. The end of the chat is scheduled from that
  // moment and not from the start, so the six idle minutes count from the opened chat. The
  // captures by reference hold because RunPage returns before these locals end.
  std::uint64_t chatOpenedAt = 0;
  run.sim.clock.When([&] { return run.Shows(kChatTitle); },
                     [&] {
                       chatOpenedAt = run.sim.clock.ElapsedMilliseconds();
                       run.sim.clock.At(chatOpenedAt + 6 * 60000,
                                        [&] { run.sim.keyboard.Type("\x1B"); });
                     });
  // No step ends the chat here: the Escape scheduled above does it after 360000 ms.
  EXPECT_EQ(run.RunPage({kReason, AtFrame(10, 2, Side::Sysop, "c")}), 0);
  EXPECT_FALSE(run.door->State.IdleCountingOn);
  // Rules out a chat that was closed early, which would also leave an empty screen and a cleared
  // wish.
  EXPECT_GE(run.sim.clock.ElapsedMilliseconds(), chatOpenedAt + 6 * 60000);
  EXPECT_EQ(run.SystemLog().find("inactivity"), std::string::npos);
  EXPECT_EQ(run.WrittenRecord().WantsChat, 0);
  // Rows count from 0, so these are the upper 23 rows of the sysop's screen; the rows below are
  // not compared.
  for (int row = 0; row < 23; ++row) EXPECT_EQ(run.Row(row), std::string(80, ' ')) << row;
}

}  // namespace
}  // namespace nimb::test
