// The pager's own files: the values of DIE_ZOMB.CFG as the door's runtime reads them, the ten
// entries of NOPAGE.DAT, and lines appended to ZOMB.LOG.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/pager_fixture.h"
#include "pager/page_decision.h"

namespace nimb::test {
namespace {

using zombrel::PagerConfig;

// Cases print as their names in failure messages.
template <typename Case>
requires requires(const Case& c) {
  // Only case types with a `name` member match. EmergencyCase has none and the field structs have
  // their own PrintTo, so the template must leave those types alone.
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The number of the run-time failure an action raised, or 0 when it raised none.
int FailureOf(const std::function<void()>& action) {
  // Only RuntimeFailure is turned into a number. Another exception passes through and fails the
  // test, so it can't be mistaken for the 0 of a clean run.
  try {
    action();
  } catch (const RuntimeFailure& failure) {
    return failure.number();
  }
  return 0;
}

// Lines 1 to 11, which every DIE_ZOMB.CFG has; characters as their byte values.
struct MainFields {
  // Expected values are written as positional lists, so this order must stay the same as in MainOf
  // and in the lines of the file.
  int reasonColumn, reasonRow, reasonColour, pressEnterColumn, pressEnterRow, frameDelayMs, toneHz,
      inputLength, inputFillChar, pageMode, emergencyEnabled;
  bool operator==(const MainFields&) const = default;
};

int Byte(char c) {
  // Where plain char is signed, the fill character 0xFA would widen to -6. Going through unsigned
  // char gives 250, which is what the expected values hold.
  return static_cast<unsigned char>(c);
}

MainFields MainOf(const PagerConfig& c) {
  return {
      c.ReasonColumn,          c.ReasonRow, c.ReasonColour, c.PressEnterColumn,    c.PressEnterRow,
      c.FrameDelayMs,          c.ToneHz,    c.InputLength,  Byte(c.InputFillChar), Byte(c.PageMode),
      Byte(c.EmergencyEnabled)};
}

void PrintTo(const MainFields& f, std::ostream* os) {
  *os << "{" << f.reasonColumn << ", " << f.reasonRow << ", " << f.reasonColour << ", "
      << f.pressEnterColumn << ", " << f.pressEnterRow << ", " << f.frameDelayMs << ", " << f.toneHz
      << ", " << f.inputLength << ", chars " << f.inputFillChar << " " << f.pageMode << " "
      << f.emergencyEnabled << "}";
}

// What kDieZombCfg holds.
constexpr MainFields kStandard{10, 20, 14, 30, 22, 100, 800, 40, 0xFA, 'N', 'N'};

// The lines of kDieZombCfg with another line end.
std::string StandardWithLineEnd(const std::string& end) {
  // Every line of the source text has to end in CR LF, because the loop ends only when the
  // position after the last pair reaches the end of the text.
  std::string text = kDieZombCfg;
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    const auto crlf = text.find("\r\n", at);
    // The line is copied without its CR LF and gets the new end instead, so "10\r\n20\r\n" with
    // "\n" becomes "10\n20\n".
    result += text.substr(at, crlf - at) + end;
    at = crlf + 2;
  }
  return result;
}

// Not a gtest class itself, so that suites with different parameter types can each combine it with
// their own TestWithParam.
class PagerConfigFile : protected PagerFixture {
 protected:
  PagerConfig Read(const std::string& cfg) {
    // The text goes into the board before Prepare sets up the run. A text assigned afterwards
    // would come too late for that setup.
    board.dieZombCfg = cfg;
    Prepare();
    return pager->Files().ReadPagerConfig();
  }
  int ReadFailure(const std::string& cfg) {
    board.dieZombCfg = cfg;
    Prepare();
    // Prepare stays outside FailureOf, so the number returned comes from reading the file and not
    // from setting up the run.
    return FailureOf([this] { pager->Files().ReadPagerConfig(); });
  }
};

// ---- lines 1 to 11 ----

struct MainCase {
  const char* name;
  std::string cfg;
  MainFields expected;
};

class PagerConfigMainLines : public ::testing::TestWithParam<MainCase>,
                             protected PagerConfigFile {};

// All eleven values are compared at once, so a reader that loses or gains a line shows up in the
// values after it, even if the line itself was read well.
TEST_P(PagerConfigMainLines, ReadsEachValueFromTheStartOfItsLine) {
  EXPECT_EQ(MainOf(Read(GetParam().cfg)), GetParam().expected);
}

// A number read passes over empty lines and leading blanks, while a character read takes the first
// character of its own line. An empty line is therefore lost before a number but counts as a value
// before a character, where it gives 13 with either line end. When the file stops early, the
// remaining values are 0, characters included: "10\r\n20\r\n" gives 10, 20 and nine zeros.
INSTANTIATE_TEST_SUITE_P(
    Pager, PagerConfigMainLines,
    ::testing::Values(
        MainCase{"Standard", kDieZombCfg, kStandard},
        MainCase{"CommentsAfterNumbers",
                 "80      reason column\r\n25 row\r\n15\tcolour\r\n1\r\n2\r\n0\r\n440\r\n"
                 "255 the most\r\n_ fill\r\nV mode\r\nn no emergency\r\n",
                 {80, 25, 15, 1, 2, 0, 440, 255, '_', 'V', 'n'}},
        MainCase{"BlanksAndTabsBeforeNumbers",
                 "   7\r\n\t8\r\n \t 9\r\n1\r\n2\r\n3\r\n4\r\n5\r\n.\r\nF\r\nN\r\n",
                 {7, 8, 9, 1, 2, 3, 4, 5, '.', 'F', 'N'}},
        MainCase{"SignsAndTheLimitsOf16Bits",
                 "-32768\r\n+32767\r\n-1\r\n+0\r\n007\r\n2\r\n3\r\n4\r\n.\r\nO\r\nN\r\n",
                 {-32768, 32767, -1, 0, 7, 2, 3, 4, '.', 'O', 'N'}},
        // The empty third line is skipped by the number read there: every later value comes
        // from one line further down, so the same values as the standard file result.
        // The whole number counts, however many zeros lead it.
        MainCase{"ZeroPaddedNumbers",
                 "00000080\r\n000000080\r\n-0000000000000000000014\r\n+00000000000000000000030 "
                 "padded\r\n0000000000000000000000000000000000000000\r\n00000000000100\r\n"
                 "00032767\r\n040\r\n.\r\nN\r\nN\r\n",
                 {80, 80, -14, 30, 0, 100, 32767, 40, '.', 'N', 'N'}},
        MainCase{"EmptyLineShiftsLaterValuesUp",
                 "10\r\n20\r\n\r\n14\r\n30\r\n22\r\n100\r\n800\r\n40\r\n\xFA\r\nN\r\nN\r\n",
                 kStandard},
        MainCase{"LineOfBlanksShiftsLikeAnEmptyOne",
                 "10\r\n   \r\n20\r\n14\r\n30\r\n22\r\n100\r\n800\r\n40\r\n\xFA\r\nN\r\nN\r\n",
                 kStandard},
        MainCase{"LfOnlyLineEnds", StandardWithLineEnd("\n"), kStandard},
        MainCase{"EmptyLineForACharacterGives13",
                 "10\r\n20\r\n14\r\n30\r\n22\r\n100\r\n800\r\n40\r\n\r\nN\r\nN\r\n",
                 {10, 20, 14, 30, 22, 100, 800, 40, 13, 'N', 'N'}},
        MainCase{"EmptyLfLineForACharacterGives13",
                 "10\n20\n14\n30\n22\n100\n800\n40\n\nN\n\n",
                 {10, 20, 14, 30, 22, 100, 800, 40, 13, 'N', 13}},
        MainCase{"LastNumberWithoutLineEnd", "10\r\n20\r\n5", {10, 20, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
        MainCase{"FileEndingEarlyReadsZeros", "10\r\n20\r\n", {10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        MainCase{"EmptyFileReadsZeros", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- malformed numbers ----

struct MalformedCase {
  const char* name;
  std::string cfg;
};

class PagerConfigMalformed : public ::testing::TestWithParam<MalformedCase>,
                             protected PagerConfigFile {};

// ReadFailure gives 0 for a file that reads through, so a malformed number that is accepted fails
// here as well as one that raises a different error.
TEST_P(PagerConfigMalformed, IsRuntimeFailure106) {
  EXPECT_EQ(ReadFailure(GetParam().cfg), kDosInvalidNumber);
}

// Ten good lines to follow a bad first one, so that the first line is the only possible cause of
// the failure.
const std::string kLines2To11 = "20\r\n14\r\n30\r\n22\r\n100\r\n800\r\n40\r\n\xFA\r\nN\r\nN\r\n";
const std::string kLines1To10 = "10\r\n20\r\n14\r\n30\r\n22\r\n100\r\n800\r\n40\r\n\xFA\r\nN\r\n";

INSTANTIATE_TEST_SUITE_P(
    Pager, PagerConfigMalformed,
    ::testing::Values(
        MalformedCase{"DigitsThenLetter", "12a\r\n" + kLines2To11},
        MalformedCase{"Letters", "abc\r\n" + kLines2To11},
        MalformedCase{"DecimalPoint", "1.5\r\n" + kLines2To11},
        MalformedCase{"SignAlone", "-\r\n" + kLines2To11},
        MalformedCase{"SignThenBlank", "+ 3\r\n" + kLines2To11},
        MalformedCase{"Above16Bits", "32768\r\n" + kLines2To11},
        MalformedCase{"Below16Bits", "-32769\r\n" + kLines2To11},
        MalformedCase{"Above16BitsAfterZeros", "000032768\r\n" + kLines2To11},
        // Its first seven characters alone would read 327.
        MalformedCase{"AboveWithZerosInFront", "00000327680\r\n" + kLines2To11},
        MalformedCase{"FortyDigits", "1234567890123456789012345678901234567890\r\n" + kLines2To11},
        MalformedCase{"InLaterLine", "10\r\n20\r\n14\r\n30\r\n22\r\n100\r\n800\r\n4O\r\n"},
        // A comment line where a number is expected is not skipped like an
        // empty one.
        MalformedCase{"CommentLineInsteadOfNumber",
                      "10\r\n; row\r\n14\r\n30\r\n22\r\n100\r\n800\r\n40\r\n"},
        MalformedCase{"InEmergencyPart", kLines1To10 + "Y\r\n5\r\nsix\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- lines 12 to 28 ----

// Lines 12 to 28 of a full file: a 100-character question, a choice with leading blanks and a
// backtick code, an empty choice, a 50-character password, then the password field's colour
// and characters.
const std::string kQuestion100 = std::string("Page the sysop anyway? ") + std::string(77, '?');
// 50 characters against a capacity of 40, so the value read is "OpenSesame" and 30 of the 40
// number signs.
const std::string kPassword50 = std::string("OpenSesame") + std::string(40, '#');
// Numbers may have a remark after them, but a text line is taken whole: its leading blanks, its
// backtick code and "; kept" all belong to the value. The empty line is the second choice and
// gives an empty text. It is not skipped as it would be before a number.
const std::string kEmergencyLines =
    "5\r\n6  yes row\r\n7\r\n8\r\n15\r\n7\r\n1\r\n0\r\n3\r\n12\r\n" + kQuestion100 +
    "\r\n  `a14:Yes, it's urgent  ; kept\r\n\r\n" + kPassword50 +
    "\r\n13 password colour\r\n*\r\n\xB0\r\n";

// Expected values are positional here too, and the numbers must be listed in the order in which
// EmergencyOf collects them.
struct EmergencyFields {
  std::vector<int> numbers;  // lines 12-21 and 26
  std::string question, yes, no, password;
  int mask, fill;
  bool operator==(const EmergencyFields&) const = default;
};

EmergencyFields EmergencyOf(const PagerConfig& c) {
  return {{c.YesColumn, c.YesRow, c.NoColumn, c.NoRow, c.SelectedFg, c.UnselectedFg, c.SelectedBg,
           c.UnselectedBg, c.QuestionColumn, c.QuestionRow, c.PasswordColour},
          c.QuestionText.str(),
          c.YesText.str(),
          c.NoText.str(),
          c.EmergencyPassword.str(),
          Byte(c.PasswordMaskChar),
          Byte(c.PasswordFillChar)};
}

void PrintTo(const EmergencyFields& f, std::ostream* os) {
  *os << "{numbers";
  for (int n : f.numbers) *os << " " << n;
  *os << ", \"" << f.question << "\", \"" << f.yes << "\", \"" << f.no << "\", \"" << f.password
      << "\", chars " << f.mask << " " << f.fill << "}";
}

const EmergencyFields kNoEmergency{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "", "", "", "", 0, 0};
// The question is cut to 80 of its 100 characters and the password to 40 of its 50. The other
// values are as kEmergencyLines has them.
const EmergencyFields kFullEmergency{{5, 6, 7, 8, 15, 7, 1, 0, 3, 12, 13},
                                     kQuestion100.substr(0, 80),
                                     "  `a14:Yes, it's urgent  ; kept",
                                     "",
                                     kPassword50.substr(0, 40),
                                     '*',
                                     0xB0};

struct EmergencyCase {
  char line11;
  bool readsOn;
};

class PagerConfigEmergencyLines : public ::testing::TestWithParam<EmergencyCase>,
                                  protected PagerConfigFile {};

TEST_P(PagerConfigEmergencyLines, AreReadUnlessLine11IsN) {
  const std::string cfg = kLines1To10 + GetParam().line11 + "  emergency\r\n" + kEmergencyLines;
  const PagerConfig config = Read(cfg);
  // The letter is kept as written, neither raised to upper case nor turned into Y or N.
  EXPECT_EQ(config.EmergencyEnabled, GetParam().line11);
  EXPECT_EQ(EmergencyOf(config), GetParam().readsOn ? kFullEmergency : kNoEmergency);
}

TEST_P(PagerConfigEmergencyLines, AfterNTheRestIsNeverLookedAt) {
  // Lines 12 on are not numbers at all: only a reader that goes past line 11 fails.
  const std::string cfg = kLines1To10 + GetParam().line11 + "\r\nnot a number\r\n";
  EXPECT_EQ(ReadFailure(cfg), GetParam().readsOn ? kDosInvalidNumber : 0);
}

// X shows that the rule is "anything but N or n" and not "only Y or y".
INSTANTIATE_TEST_SUITE_P(Pager, PagerConfigEmergencyLines,
                         ::testing::Values(EmergencyCase{'N', false}, EmergencyCase{'n', false},
                                           EmergencyCase{'Y', true}, EmergencyCase{'y', true},
                                           EmergencyCase{'X', true}),
                         [](const auto& test) {
                           return std::string("Line11_") + test.param.line11;
                         });

// The reason and password fields keep to their row: what fits from the field's column up to
// column 79 (the local screen's cursor leaves the row once column 80 is written), never beyond
// 255 characters and at least one.
TEST(PagerFieldLength, IsHeldToTheFieldsRow) {
  // The limit is 80 minus the column, so column 20 leaves 60: a length of 60 stays and 61 is cut.
  // Column 0 is held to 79, the same as column 1. Column 300 gives 36, which is what column 44,
  // the low byte of 300, would leave. Lengths of 0 and -5 are raised to 1.
  const struct {
    int column;
    int length;
    int held;
  } cases[] = {
      {12, 56, 56}, {20, 100, 60}, {20, 60, 60}, {20, 61, 60},   {1, 255, 79}, {1, 300, 79},
      {79, 4, 1},   {80, 4, 1},    {0, 100, 79}, {300, 100, 36}, {20, 0, 1},   {20, -5, 1},
  };
  for (const auto& c : cases) {
    // All cases share one test, so the trace is what tells which of them failed.
    SCOPED_TRACE("column " + std::to_string(c.column) + ", length " + std::to_string(c.length));
    PagerConfig config;
    config.ReasonColumn = static_cast<std::int16_t>(c.column);
    config.InputLength = static_cast<std::int16_t>(c.length);
    EXPECT_EQ(zombrel::FieldLengthOf(config), c.held);
  }
}

TEST(PagerConfigEmergencyText, AFullFileLeavesNothingOver) {
  // Texts cut to their capacity do not move the later values: the rest of a long line is
  // skipped, and the two characters come from the last two lines.
  PagerFixture run;
  run.board.dieZombCfg = kLines1To10 + "Y\r\n" + kEmergencyLines;
  run.Prepare();
  const PagerConfig config = run.pager->Files().ReadPagerConfig();
  EXPECT_EQ(MainOf(config), (MainFields{10, 20, 14, 30, 22, 100, 800, 40, 0xFA, 'N', 'Y'}));
  EXPECT_EQ(EmergencyOf(config), kFullEmergency);
  // The cuts in kFullEmergency rest on these two capacities. If either changes, the expected texts
  // must change with it.
  EXPECT_EQ(config.QuestionText.capacity(), 80u);
  EXPECT_EQ(config.EmergencyPassword.capacity(), 40u);
}

// ---- the file itself ----

struct OpenFaultCase {
  // `present` says whether the file exists at all, and `failure` is the number the reader must
  // raise.
  const char* name;
  bool present;
  int injected;  // DOS error for every open of the file, 0 for none
  int failure;
};

class PagerConfigOpenFault : public ::testing::TestWithParam<OpenFaultCase>,
                             protected PagerFixture {};

TEST_P(PagerConfigOpenFault, IsARuntimeFailureWithTheOpenError) {
  if (!GetParam().present) board.dieZombCfg.reset();
  Prepare();
  const int injected = GetParam().injected;
  // Set after Prepare, so the setup's own file work does not meet the error. A result of 0 lets
  // the operation through, and other files are unaffected.
  sim.os.beforeFileOperation = [injected](std::string_view path) {
    return path.ends_with("DIE_ZOMB.CFG") ? injected : 0;
  };
  EXPECT_EQ(FailureOf([this] { pager->Files().ReadPagerConfig(); }), GetParam().failure);
}

// Missing injects nothing, so its error has to come from the simulated platform. Locked has the
// file in place and gets the error only from the hook.
INSTANTIATE_TEST_SUITE_P(Pager, PagerConfigOpenFault,
                         ::testing::Values(OpenFaultCase{"Missing", false, 0, kDosFileNotFound},
                                           OpenFaultCase{"Locked", true, kDosAccessDenied,
                                                         kDosAccessDenied}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- NOPAGE.DAT ----

struct NoPageCase {
  const char* name;
  std::string file;
  std::vector<std::string> entries;  // the rest are empty
};

class PagerNoPageList : public ::testing::TestWithParam<NoPageCase>, protected PagerFixture {};

// The list is always compared at its full length, so a short file also proves that the entries it
// doesn't fill are empty.
TEST_P(PagerNoPageList, ReadsTheFirstTenLinesCutTo35) {
  Prepare();
  // Unlike the configuration, this file is written straight into the door's directory, once the
  // run has been prepared.
  sim.os.WriteFile("DOOR/NOPAGE.DAT", GetParam().file);
  const zombrel::NoPageList list = pager->Files().ReadNoPageList();
  std::vector<std::string> expected = GetParam().entries;
  // Pads the expected names with empty ones up to the fixed number of entries: two names become
  // two and eight empty ones.
  expected.resize(zombrel::kNoPageEntries);
  std::vector<std::string> read;
  for (const auto& entry : list) read.push_back(entry.str());
  EXPECT_EQ(read, expected);
}

const std::string kForty = "Alexander Maximilian Bartholomew-Smythe";  // 39, plus one below

// Lines are taken as they are: blanks are not trimmed, bytes above 127 are not converted, and an
// empty line uses up an entry. After a line that is too long the rest of it is skipped, so Bob is
// still the second entry and not the tail of the first name.
INSTANTIATE_TEST_SUITE_P(
    Pager, PagerNoPageList,
    ::testing::Values(
        NoPageCase{"Empty", "", {}}, NoPageCase{"TwoNames", "Alice\r\nBob\r\n", {"Alice", "Bob"}},
        NoPageCase{"LfOnlyAndNoFinalLineEnd", "Alice\nBob", {"Alice", "Bob"}},
        NoPageCase{"BlanksKept", "  Carol  \r\n", {"  Carol  "}},
        NoPageCase{"EmptyFirstLine", "\r\nAlice\r\nBob\r\n", {"", "Alice", "Bob"}},
        NoPageCase{
            "FortyCharactersCutTo35", kForty + "X\r\nBob\r\n", {kForty.substr(0, 35), "Bob"}},
        NoPageCase{"OnlyTenOfTwelve",
                   "n1\r\nn2\r\nn3\r\nn4\r\nn5\r\nn6\r\nn7\r\nn8\r\nn9\r\nn10\r\nn11\r\nn12\r\n",
                   {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10"}},
        NoPageCase{"Cp437Bytes", "J\x81rgen\r\n", {"J\x81rgen"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PagerNoPageCompare, AFortyCharacterLineMatchesByItsFirst35) {
  PagerFixture run;
  run.Prepare();
  // The 39 characters and the X make 40, five more than an entry holds.
  const std::string line = kForty + "X";
  ASSERT_EQ(line.size(), 40u);
  run.sim.os.WriteFile("DOOR/NOPAGE.DAT", line + "\r\n");
  const zombrel::NoPageList list = run.pager->Files().ReadNoPageList();
  // The entry was cut to 35 characters when it was read, but the name being looked up is not cut.
  // Only a name of exactly those 35 characters matches, and the full line from the file does not,
  // whether it is given as the second or the third argument.
  EXPECT_TRUE(zombrel::InNoPageList(list, line.substr(0, 35), ""));
  EXPECT_FALSE(zombrel::InNoPageList(list, line, "Handle"));
  EXPECT_FALSE(zombrel::InNoPageList(list, "Someone", line));
}

TEST(PagerNoPageFault, MissingFileIsARuntimeFailure) {
  PagerFixture run;
  run.Prepare();
  // A missing list is an error and is not treated as an empty one.
  EXPECT_EQ(FailureOf([&] { run.pager->Files().ReadNoPageList(); }), kDosFileNotFound);
}

// ---- ZOMB.LOG ----

class PagerLogTest : public ::testing::Test, protected PagerFixture {
 protected:
  void SetUp() override { Prepare(); }
};

// The text already in the file must still come first, and the bytes 0xC4 and 0xCD must arrive
// unconverted.
TEST_F(PagerLogTest, AppendsEachLineWithCrLf) {
  sim.os.WriteFile("DOOR/ZOMB.LOG", "earlier run\r\n");
  pager->Files().WritePagerLog("uSER aBORTED pAGE");
  pager->Files().WritePagerLog("REASON ENTERED FOR CHAT: \xC4\xCD help");
  EXPECT_EQ(DoorFile("ZOMB.LOG"),
            "earlier run\r\nuSER aBORTED pAGE\r\nREASON ENTERED FOR CHAT: \xC4\xCD help\r\n");
}

TEST_F(PagerLogTest, SeveralLinesGoOutInOneOpening) {
  sim.os.WriteFile("DOOR/ZOMB.LOG", "");
  // Counted after the setup, so that only the operations of the write below are measured.
  const int before = sim.os.FileOperations();
  pager->Files().WritePagerLog({"---", "21-12-26 14:05:09", "John Doe (Johnny )"});
  // Three lines cost one file operation. Writing them one by one would open the log for each.
  EXPECT_EQ(sim.os.FileOperations() - before, 1);
  EXPECT_EQ(DoorFile("ZOMB.LOG"), "---\r\n21-12-26 14:05:09\r\nJohn Doe (Johnny )\r\n");
}

TEST_F(PagerLogTest, LockedLogIsARuntimeFailureAndLeavesTheFile) {
  sim.os.WriteFile("DOOR/ZOMB.LOG", "kept\r\n");
  // The log is put in place before the error is switched on, so there is content that the failed
  // write could damage.
  sim.os.beforeFileOperation = [](std::string_view path) {
    return path.ends_with("ZOMB.LOG") ? kDosAccessDenied : 0;
  };
  EXPECT_EQ(FailureOf([this] { pager->Files().WritePagerLog("uSER aBORTED pAGE"); }),
            kDosAccessDenied);
  // The failure has to come before anything is written: the log is neither emptied nor given part
  // of a line.
  EXPECT_EQ(DoorFile("ZOMB.LOG"), "kept\r\n");
}

}  // namespace
}  // namespace nimb::test
