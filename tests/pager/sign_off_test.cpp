// The ends of every run: the colour wave over "PReSS eNTeR", frame by frame on both screens
// until a key, and the credits in their colours.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness/caller_screen.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

// The wave's eleven cells after each of its twelve frames, as foreground colours (hex digits):
// the bright letter runs from left to right over a trail of grey.
const std::vector<std::string> kWaveColours = {
    "88888888888", "f7888888888", "7f788888888", "87f78888888", "887f7888888", "888f7888888",
    "888877f7888", "8888887f788", "88888887f78", "888888887f8", "8888888887f", "88888888887",
};

class SignOffTest : public ::testing::Test, protected PageFixture {
 protected:
  SignOffTest() { Configure({.emergency = 'N'}); }

  // The wave's cells at (30, 22) on the local screen: their text and foreground colours.
  std::string WaveText() const { return Row(21).substr(29, 11); }
  std::string WaveColours() const {
    std::string colours;
    for (int column = 29; column < 40; ++column) {
      colours += "0123456789abcdef"[door->Video.At(column, 21).attribute & 0x0F];
    }
    return colours;
  }
};

TEST_F(SignOffTest, TheWaveRunsItsTwelveFramesAgainAndAgainUntilAKey) {
  // At every wait: the wave's colours, kept when they changed.
  std::vector<std::string> seen;
  sim.clock.When(
      [this, &seen] {
        if (WaveText() == kWave && (seen.empty() || seen.back() != WaveColours())) {
          seen.push_back(WaveColours());
        }
        return seen.size() == 30;
      },
      [this] { sim.line.Type("x"); });
  // A sysop who refuses at once: NOTNOW, then the wave.
  EXPECT_EQ(RunPage({{kReasonField, Side::Caller, "help me\r"}, {"[S10F1]", Side::Sysop, "n"}}), 0);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 30; ++i) expected.push_back(kWaveColours[i % kWaveColours.size()]);
  EXPECT_EQ(seen, expected);
  // The key ends the wave at the end of the frame it came in: the credits follow.
  EXPECT_EQ(Row(0).substr(0, std::string(kCredits).size()), kCredits);
}

TEST_F(SignOffTest, TheCallerSeesTheSameWave) {
  std::string local;
  std::string localColours;
  CallerScreen caller;
  sim.clock.When(
      [this] {
        // Frame 7 is on both screens: the bright e.
        return WaveText() == kWave && WaveColours() == kWaveColours[6];
      },
      [&] {
        local = WaveText();
        localColours = WaveColours();
        door->Port.Flush();
        caller.Feed(sim.line.sent);
        sim.line.Type("x");
      });
  EXPECT_EQ(RunPage({{kReasonField, Side::Caller, "help me\r"}, {"[S10F1]", Side::Sysop, "n"}}), 0);
  ASSERT_EQ(local, kWave);
  std::string callerText;
  std::string callerColours;
  for (int column = 29; column < 40; ++column) {
    const ScreenCell cell = caller.At(column, 21);
    callerText += static_cast<char>(cell.character);
    callerColours += "0123456789abcdef"[cell.foreground & 0x0F];
  }
  EXPECT_EQ(callerText, kWave);
  EXPECT_EQ(callerColours, localColours);
}

TEST_F(SignOffTest, TheCreditsShowInTheirColoursForASecond) {
  std::uint64_t shownAt = 0;
  sim.clock.When([this] { return Shows(kCredits); },
                 [this, &shownAt] { shownAt = sim.clock.ElapsedMilliseconds(); });
  EXPECT_EQ(RunPage({{kReasonField, Side::Caller, "\r"}}), 0);
  EXPECT_EQ(Row(0).substr(0, 32), kCredits);
  EXPECT_EQ(Row(1).substr(0, 24), "\xFE cODED bY pRAXUS & jUN7");
  // The square light green, the text cyan.
  EXPECT_EQ(door->Video.At(0, 0).attribute & 0x0F, 10);
  EXPECT_EQ(door->Video.At(2, 0).attribute & 0x0F, 3);
  EXPECT_EQ(door->Video.At(0, 1).attribute & 0x0F, 10);
  EXPECT_EQ(door->Video.At(2, 1).attribute & 0x0F, 3);
  // A second in clock ticks of 55 ms.
  EXPECT_GE(sim.clock.ElapsedMilliseconds() - shownAt, 980u);
  EXPECT_LT(sim.clock.ElapsedMilliseconds() - shownAt, 1100u);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// A key that gives up or refuses the page and is an extended key (the caller's cursor key, the
// caller's Ctrl-C that the door reads as PgDn, the sysop's F11) is read whole: nothing of it is
// left for the wave, which waits for a key of its own.
struct ExtendedEndCase {
  const char* name;
  int pageStatus;  // 3: a normal page; 2: outside the hours, the emergency page taken
  Step key;
  const char* logged;
};

void PrintTo(const ExtendedEndCase& c, std::ostream* os) {
  *os << c.name;
}

class WaveAfterAnExtendedKey : public ::testing::TestWithParam<ExtendedEndCase>,
                               protected PageFixture {};

TEST_P(WaveAfterAnExtendedKey, WaitsForAKeyOfItsOwn) {
  const ExtendedEndCase& c = GetParam();
  PageStatus(c.pageStatus);
  std::vector<Step> steps = {kReason};
  if (c.pageStatus == 2) steps.insert(steps.end(), {kAccept, Password("Secret")});
  steps.push_back(c.key);
  // The caller presses Enter once the wave has begun its second round.
  sim.clock.When([this] { return Count(sim.line.sent, kWave) >= 2; },
                 [this] { sim.line.Type("\r"); });
  EXPECT_EQ(RunPage(steps), 0);
  EXPECT_EQ(PagerLogAfterHeader().back(), c.logged);
  const std::string& sent = sim.line.sent;
  EXPECT_GE(Count(sent, kWave), 2u) << "the wave ended after its first frame";
  EXPECT_LT(sent.rfind(kWave), sent.find(kCredits));
  EXPECT_EQ(Row(0).substr(0, std::string(kCredits).size()), kCredits);
}

INSTANTIATE_TEST_SUITE_P(
    Page, WaveAfterAnExtendedKey,
    ::testing::Values(ExtendedEndCase{"CallersUpEndsTheNormalPage", 3,
                                      AtFrame(10, 2, Side::Caller, "\x1B[A"), "uSER aBORTED pAGE"},
                      ExtendedEndCase{"CallersCtrlCEndsTheNormalPage", 3,
                                      AtFrame(10, 2, Side::Caller, "\x03"), "uSER aBORTED pAGE"},
                      ExtendedEndCase{"SysopsF11RefusesTheNormalPage", 3,
                                      AtFrame(10, 2, Side::Sysop, std::string("\0\x85", 2)),
                                      "sYSOP aBORTED pAGE"},
                      ExtendedEndCase{"CallersUpEndsTheEmergencyPage", 2,
                                      AtFrame(10, 2, Side::Caller, "\x1B[A"),
                                      "uSER aBORTED eMERGENCY pAGE"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
