// The emergency page's question and password: the keys that move between the choices, the
// password field's editing rules, the comparison, the failure ending, and a typed password that
// reaches no log, screen or file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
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
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// structs. The constraint keeps it to types that have a name member; other values print in
// GoogleTest's usual way.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The tests read the outcome of a run from the pager log. kNotHours is logged before the question
// is settled; the other three are endings, and the last log line is one of them: declined, wrong
// password, or right password and then no answer from the sysop.
const std::string kNotHours = "uSER pAGED oUTSIDE oF pAGING hOURS";
const std::string kDeclined = "uSER dECIDED nOT tO eMERGENCY pAGE";
const std::string kWrong = "eMERGENCY pAGE fAILED - wRONG pASSWORD eNTERED";
const std::string kUnanswered = "sYSOP dID nOT aNSWER eMERGENCY pAGE";

// An arrow key as the sysop's keyboard delivers it: a zero byte, then the scan code. The zero is
// built with a count because a string made from the literal "\0" would be empty.
std::string Extended(ScanCode scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

struct EmergencyTest : PageFixture {
  EmergencyTest() { PageStatus(2); }  // outside the hours: the offer comes at once
};

// ---- the question ----

struct ChoiceCase {
  const char* name;
  // The two sides send the same arrow differently: the caller as an ANSI escape sequence such as
  // ESC [ C, the sysop as a two-byte extended key.
  Side side;
  std::string keys;  // ending in Enter
  bool secondChoice;
};

class EmergencyChoice : public ::testing::TestWithParam<ChoiceCase>, protected EmergencyTest {};

TEST_P(EmergencyChoice, MovesWithTheArrowsAndTheirLetters) {
  const ChoiceCase& c = GetParam();
  std::vector<Step> steps = {kReason, {kQuestion, c.side, c.keys}};
  // Only the first choice leads on to the password field. The wrong password typed there gives
  // that path a log ending of its own, so the last line tells which choice Enter took.
  if (!c.secondChoice) steps.push_back({kPasswordField, Side::Caller, "wrong\r"});
  steps.push_back(kWaveKey);
  EXPECT_EQ(RunPage(steps), 0);
  EXPECT_EQ(PagerLogAfterHeader().back(), c.secondChoice ? kDeclined : kWrong);
}

// With two choices, either arrow moves to the other one, so two moves in a row are back at the
// first: "KM" goes to the second and returns. The capitals work because the PC scan codes of Right
// and Left, 0x4D and 0x4B, are also the character codes of M and K; the small letters have other
// codes and move nothing.
INSTANTIATE_TEST_SUITE_P(
    Emergency, EmergencyChoice,
    ::testing::Values(ChoiceCase{"EnterTakesTheFirst", Side::Caller, "\r", false},
                      ChoiceCase{"CallersRight", Side::Caller, "\x1B[C\r", true},
                      ChoiceCase{"CallersLeft", Side::Caller, "\x1B[D\r", true},
                      ChoiceCase{"RightTwiceIsBack", Side::Caller, "\x1B[C\x1B[C\r", false},
                      ChoiceCase{"LeftThenRight", Side::Caller, "\x1B[D\x1B[C\r", false},
                      ChoiceCase{"SysopsRight", Side::Sysop, Extended(kScanRight) + "\r", true},
                      ChoiceCase{"SysopsLeft", Side::Sysop, Extended(kScanLeft) + "\r", true},
                      ChoiceCase{"CapitalM", Side::Caller, "M\r", true},
                      ChoiceCase{"CapitalK", Side::Caller, "K\r", true},
                      ChoiceCase{"CapitalKThenM", Side::Caller, "KM\r", false},
                      ChoiceCase{"SmallLettersDoNothing", Side::Caller, "km\r", false},
                      ChoiceCase{"OtherKeysDoNothing", Side::Caller, "yn \x1B[A\r", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(EmergencyHighlight, DrawsBothChoicesInTheirColours) {
  EmergencyTest run;
  // After Right: the second choice highlighted (15 on 4), the first in 7 on 0.
  std::vector<std::string> rows;
  std::vector<std::uint8_t> attributes;
  std::string question;
  std::uint8_t questionColour = 0;
  // Runs twice, before and after the Right key. The rows and attributes pile up, in the order
  // first choice, second choice for each run, while the question and its colour are overwritten,
  // so the checks on those two see the screen after the move.
  auto snapshot = [&] {
    question = run.Row(11).substr(9, 22);
    questionColour = run.door->Video.At(9, 11).attribute;
    rows.push_back(run.Row(13));
    attributes.push_back(run.door->Video.At(27, 13).attribute);
    attributes.push_back(run.door->Video.At(45, 13).attribute);
  };
  run.sim.clock.When([&] { return run.Shows(kQuestion); },
                     [&] {
                       snapshot();
                       run.sim.line.Type("\x1B[C");
                     });
  // 0x4F is white on red, 4 * 16 + 15. Waiting for it on the second choice makes sure that the
  // highlight has been redrawn before the second snapshot is taken and Enter is typed.
  run.sim.clock.When([&] { return run.door->Video.At(45, 13).attribute == 0x4F; },
                     [&] {
                       snapshot();
                       run.sim.line.Type("\r");
                     });
  // The reason is the only scripted step, since the two clock callbacks above answer the question
  // themselves.
  EXPECT_EQ(run.RunPage({kReason}), 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(27, 7), "[ YES ]");
  EXPECT_EQ(rows[0].substr(45, 6), "[ NO ]");
  EXPECT_EQ(attributes, (std::vector<std::uint8_t>{0x4F, 0x07, 0x07, 0x4F}));
  // The question in the colours the highlighting left: the other choice's on black.
  EXPECT_EQ(question, kQuestion);
  EXPECT_EQ(questionColour, 0x07);
  EXPECT_EQ(run.PagerLogAfterHeader().back(), kDeclined);
}

// ---- the password ----

struct PasswordCase {
  const char* name;
  std::string stored;
  // Sizes the reason field as well as the password field, and limits how much of the stored
  // password is compared.
  int inputLength;
  Side side;
  std::string typed;  // before Enter
  bool right;
};

class EmergencyPassword : public ::testing::TestWithParam<PasswordCase>, protected EmergencyTest {};

TEST_P(EmergencyPassword, IsComparedWithinTheFieldLength) {
  const PasswordCase& c = GetParam();
  Configure({.inputLength = c.inputLength, .password = c.stored});
  // Both prompts are built from the case's length, because a field of 4 shows four fill characters
  // and a field of 8 shows eight: dots for the password, 0xFA for the reason.
  const std::string field(static_cast<std::size_t>(c.inputLength), '.');
  EXPECT_EQ(RunPage({{std::string(static_cast<std::size_t>(c.inputLength), '\xFA'), Side::Caller,
                      "help\r"},
                     {kQuestion, Side::Caller, "\r"},
                     {field, c.side, c.typed + "\r"},
                     kWaveKey}),
            0);
  EXPECT_EQ(PagerLogAfterHeader(),
            (std::vector<std::string>{"REASON ENTERED FOR CHAT: help", kNotHours,
                                      c.right ? kUnanswered : kWrong}));
  // A right password starts the page, which plays its stored frames as tones; after a wrong one
  // not a single tone may sound.
  EXPECT_EQ(Tones().size(), c.right ? static_cast<std::size_t>(kPageStoredFrames) : 0u);
}

// Worked through for a field of 4: "secXYZr" fills s, e, c, X, then Y, Z and r each replace the
// fourth position, leaving "secr", which matches the first four characters of "Secret" without
// regard to case. "secrX" ends as "secX" and fails. In the field of 8, "Secret" and an extended
// key take 6 + 2 positions, so two backspaces are needed to get back to the password.
INSTANTIATE_TEST_SUITE_P(
    Emergency, EmergencyPassword,
    ::testing::Values(
        PasswordCase{"Exact", "Secret", 8, Side::Caller, "Secret", true},
        PasswordCase{"OtherLetterCase", "Secret", 8, Side::Caller, "sECRET", true},
        PasswordCase{"SysopTypesIt", "Secret", 8, Side::Sysop, "SECRET", true},
        PasswordCase{"EmptyFieldIsWrong", "Secret", 8, Side::Caller, "", false},
        PasswordCase{"EmptyFieldOpensAnEmptyPassword", "", 8, Side::Caller, "", true},
        PasswordCase{"AnythingIsWrongForAnEmptyPassword", "", 8, Side::Caller, "a", false},
        PasswordCase{"TooShort", "Secret", 8, Side::Caller, "Secre", false},
        PasswordCase{"MoreThanTheStoredIsWrong", "Secret", 8, Side::Caller, "Secrets", false},
        // Only InputLength characters count: the rest of a longer stored password is not asked.
        PasswordCase{"StoredLongerThanTheField", "Secret", 4, Side::Caller, "secr", true},
        // Typing past the end keeps replacing the last position.
        PasswordCase{"PastTheEndReplacesTheLast", "Secret", 4, Side::Caller, "secXYZr", true},
        PasswordCase{"PastTheEndLastWins", "Secret", 4, Side::Caller, "secrX", false},
        PasswordCase{"BackspaceErases", "Secret", 8, Side::Caller, "Secrex\bt", true},
        PasswordCase{"BackspaceToTheStartAndOn", "Secret", 8, Side::Caller, "ab\b\b\b\bSecret",
                     true},
        PasswordCase{"BackspaceAtTheStartClearsPosition1", "", 8, Side::Caller, "x\b\b", true},
        PasswordCase{"BackspaceLeavesTheLaterPositions", "", 8, Side::Caller, "xy\b\b\bz\b", true},
        PasswordCase{"ControlCodesCount", "Secret", 8, Side::Caller, "Sec\x01ret", false},
        // An extended key is two codes, 0 and its scan code, and takes two positions.
        PasswordCase{"ExtendedKeyAfterItIsWrong", "Secret", 8, Side::Sysop,
                     "Secret" + Extended(kScanLeft), false},
        PasswordCase{"ExtendedKeyErasedTwice", "Secret", 8, Side::Sysop,
                     "Secret" + Extended(kScanLeft) + "\b\b", true}),
    [](const auto& test) { return std::string(test.param.name); });

// The field as the caller sees it while the password is typed, and the failure ending.
TEST(EmergencyPasswordField, EchoesTheMaskAndEndsInDotsAfterIncorrect) {
  EmergencyTest run;
  std::string whileTyping;
  int fieldColour = 0;
  std::uint64_t incorrectAt = 0;
  std::uint64_t dotsAt = 0;
  // The first choice is gone under 45 blanks once the password screen comes.
  std::string choicesRow;
  run.sim.clock.When([&] { return run.Shows("[PASSWD]"); }, [&] { choicesRow = run.Row(13); });
  // The scripted step types "abc" without Enter, so the field rests at three masks and five dots
  // until this callback has read it and sends the Enter itself.
  run.sim.clock.When([&] { return run.Row(19).substr(9, 8) == "***....."; },
                     [&] {
                       whileTyping = run.Row(19).substr(9, 8);
                       // The low four bits of an attribute are the foreground colour; the
                       // background is left out of the comparison.
                       fieldColour = run.door->Video.At(9, 19).attribute & 0x0F;
                       run.sim.line.Type("\r");
                     });
  // The empty field shows the same eight dots before anything is typed. The flag keeps the next
  // callback from firing on those, so that it times only the dots that come back after the failure
  // text.
  bool incorrectSeen = false;
  run.sim.clock.When([&] { return run.Shows("INCORRECT"); },
                     [&] {
                       incorrectAt = run.sim.clock.ElapsedMilliseconds();
                       incorrectSeen = true;
                     });
  std::vector<int> dotColours;
  run.sim.clock.When([&] { return run.Row(19).substr(9, 8) == "........" && incorrectSeen; },
                     [&] {
                       dotsAt = run.sim.clock.ElapsedMilliseconds();
                       for (int column = 9; column < 17; ++column) {
                         dotColours.push_back(run.door->Video.At(column, 19).attribute & 0x0F);
                       }
                     });
  EXPECT_EQ(run.RunPage({kReason,
                         {kQuestion, Side::Caller, "\r"},
                         {kPasswordField, Side::Caller, "abc"},
                         kWaveKey}),
            0);
  // 45 blanks from column 27 reach column 71, which covers both choices: the second one starts at
  // column 45 and is six characters wide.
  EXPECT_EQ(choicesRow.substr(27, 45), std::string(45, ' '));
  EXPECT_EQ(whileTyping, "***.....");
  EXPECT_EQ(fieldColour, 12);
  // Measured on the simulated clock, so the half second can be compared exactly.
  EXPECT_EQ(dotsAt - incorrectAt, 500u);
  // The dots in dark grey.
  EXPECT_EQ(dotColours, std::vector<int>(8, 8));
  EXPECT_EQ(run.PagerLogAfterHeader().back(), kWrong);
}

// The typed password, right or wrong, reaches neither the caller nor the sysop's screen, the
// logs or any file.
struct SecrecyCase {
  const char* name;
  std::string typed;
};

class EmergencySecrecy : public ::testing::TestWithParam<SecrecyCase>, protected EmergencyTest {};

TEST_P(EmergencySecrecy, TheTypedPasswordIsWrittenNowhere) {
  Configure({.password = "Qz7Wv"});
  std::vector<std::string> screens;
  // The condition is used as a probe: it copies the whole local screen whenever the clock
  // evaluates it and returns false, so the empty action never runs and the sampling goes on for
  // the entire page. This also catches text that is on the screen only for a while.
  sim.clock.When(
      [this, &screens] {
        std::string all;
        for (int row = 0; row < kScreenRows; ++row) all += Row(row);
        screens.push_back(all);
        return false;
      },
      [] {});
  EXPECT_EQ(RunPage({kReason,
                     {kQuestion, Side::Caller, "\r"},
                     {kPasswordField, Side::Caller, GetParam().typed + "\r"},
                     kWaveKey}),
            0);
  const std::string typed = GetParam().typed;
  // Looks for the password as it was typed and for the stored one in all capitals and all small
  // letters, since the comparison ignores case and a copy folded to one case would be a leak too.
  auto holds = [&](const std::string& text) {
    return text.find(typed) != std::string::npos || text.find("QZ7WV") != std::string::npos ||
           text.find("qz7wv") != std::string::npos;
  };
  EXPECT_FALSE(holds(sim.line.sent));
  for (const std::string& screen : screens) EXPECT_FALSE(holds(screen));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sim.os.Root())) {
    // The exclusion goes by file name alone, so a file of this name is skipped in whichever
    // directory it lies.
    if (!entry.is_regular_file() || entry.path().filename() == "DIE_ZOMB.CFG") continue;
    // Binary mode and a string search that does not stop at zero bytes let records with embedded
    // zeros be searched to their end.
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(holds(bytes.str())) << entry.path();
  }
}

// "qZ7wV" differs from the stored password only in letter case and is accepted; "Qz7Wx" differs in
// its last letter and takes the failure path. Both ways through the page are searched.
INSTANTIATE_TEST_SUITE_P(Emergency, EmergencySecrecy,
                         ::testing::Values(SecrecyCase{"Right", "qZ7wV"},
                                           SecrecyCase{"Wrong", "Qz7Wx"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
