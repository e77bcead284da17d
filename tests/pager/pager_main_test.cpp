// The pager's main sequence up to reading its files: the DIE_ZOMB.CFG check and its message,
// the pager's files created when missing, the framework started, the banner in the board's
// system log, the run header in ZOMB.LOG, and the fatal ends when one of its files fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "harness/pager_fixture.h"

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

const std::string kBannerLine =
    std::string("> 21-Dec 14:05:09 RA03 ") + std::string(zombrel::kLogBanner) + "\r\n";

std::string Header(const std::string& when, const std::string& who = "John Doe (Johnny )") {
  return "---\r\n" + when + "\r\n" + who + "\r\n";
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// The text of a row of the local screen, columns 1 to `width`.
std::string RowText(const VideoBuffer& video, int row, std::size_t width) {
  std::string text;
  for (std::size_t column = 0; column < width; ++column) {
    text += static_cast<char>(video.At(static_cast<int>(column), row).character);
  }
  return text;
}

// The shut-down wrote the caller's record back: whole, and with TimeOfCreation set to the time
// of the run (the board wrote 10:00).
bool RecordWrittenBack(const PagerFixture& run) {
  const std::string bytes = run.ExitInfoBytes();
  return bytes.size() == sizeof(ExitInfoRecord) &&
         FromBytes<ExitInfoRecord>(bytes).TimeOfCreation.view() == "14:05";
}

class PagerMainTest : public ::testing::Test, protected PagerFixture {};

// ---- DIE_ZOMB.CFG not there ----

struct NoConfigCase {
  const char* name;
  bool present;
  int injected;  // DOS error for every open of DIE_ZOMB.CFG
};

class PagerMainNoConfig : public ::testing::TestWithParam<NoConfigCase>, protected PagerFixture {};

TEST_P(PagerMainNoConfig, ShowsTheMessageLocallyAndTouchesNothing) {
  if (!GetParam().present) board.dieZombCfg.reset();
  Prepare();
  const int injected = GetParam().injected;
  sim.os.beforeFileOperation = [injected](std::string_view path) {
    return path.ends_with("DIE_ZOMB.CFG") ? injected : 0;
  };
  const std::string exitInfo = ExitInfoBytes();
  const std::string message = "Error! C:\\DOOR\\DIE_ZOMB.CFG not found!..  ";

  EXPECT_EQ(RunPrepared(), kExitStartFailed);

  // An empty line, the message, and the sysop's line that says where the door looked.
  ASSERT_EQ(sim.os.Diagnostics().size(), 3u);
  EXPECT_EQ(sim.os.Diagnostics()[0], "");
  EXPECT_EQ(sim.os.Diagnostics()[1], message);
  EXPECT_EQ(sim.os.Diagnostics()[2],
            "DIE_ZOMB.CFG is not in " + sim.os.Root() +
                "/DOOR, the program's own directory (NIMB_DOORDIR is not set): make a door "
                "directory with 'nimbtool newdoor DIR' and set NIMB_DOORDIR=DIR.");
  // An empty line first, then the message in light red on black.
  EXPECT_EQ(RowText(door->Video, 0, 80), std::string(80, ' '));
  EXPECT_EQ(RowText(door->Video, 1, message.size()), message);
  for (std::size_t column = 0; column < message.size(); ++column) {
    EXPECT_EQ(door->Video.At(static_cast<int>(column), 1).attribute, 0x0C) << "column " << column;
  }
  EXPECT_FALSE(door->State.DoorStarted);
  EXPECT_EQ(ExitInfoBytes(), exitInfo);
  EXPECT_FALSE(sim.os.Exists("DOOR/ZOMB.LOG"));
  EXPECT_FALSE(sim.os.Exists("DOOR/NOPAGE.DAT"));
  EXPECT_FALSE(sim.os.Exists("RA/RA.LOG"));
}

INSTANTIATE_TEST_SUITE_P(Pager, PagerMainNoConfig,
                         ::testing::Values(NoConfigCase{"Missing", false, 0},
                                           NoConfigCase{"Unreadable", true, kDosAccessDenied}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- a whole run up to the files ----

TEST_F(PagerMainTest, CreatesItsFilesEmptyWhenMissing) {
  EXPECT_EQ(RunPagerMain(), 0);
  ASSERT_TRUE(sim.os.Exists("DOOR/NOPAGE.DAT"));
  EXPECT_EQ(DoorFile("NOPAGE.DAT"), "");
  EXPECT_EQ(DoorFile("ZOMB.LOG"), Header("21-12-26 14:05:09"));
  // This door has no screens: the sysop hears of the main screen, and of nothing else.
  ASSERT_EQ(sim.os.Diagnostics().size(), 1u);
  EXPECT_EQ(sim.os.Diagnostics()[0], MissingScreenNote());
}

TEST_F(PagerMainTest, KeepsFilesThatAreThere) {
  sim.os.WriteFile("DOOR/NOPAGE.DAT", "Alice\r\nBob\r\n");
  sim.os.WriteFile("DOOR/ZOMB.LOG", "earlier\r\n");
  EXPECT_EQ(RunPagerMain(), 0);
  EXPECT_EQ(DoorFile("NOPAGE.DAT"), "Alice\r\nBob\r\n");
  EXPECT_EQ(DoorFile("ZOMB.LOG"), "earlier\r\n" + Header("21-12-26 14:05:09"));
}

TEST_F(PagerMainTest, StartsTheFrameworkAndLogsTheBanner) {
  EXPECT_EQ(RunPagerMain(), 0);
  EXPECT_TRUE(door->State.DoorStarted);
  EXPECT_EQ(SystemLog(), kBannerLine + "> 21-Dec 14:05:09 RA03 " + MissingScreenNote() + "\r\n");
  EXPECT_EQ(door->Options.StatusHelpLine1.view(), zombrel::kStatusBanner1);
  EXPECT_EQ(door->Options.StatusHelpLine2.view(), zombrel::kStatusBanner2);
  EXPECT_TRUE(RecordWrittenBack(*this));
}

TEST_F(PagerMainTest, ReadsTheConfigurationAndTheNoPageList) {
  board.dieZombCfg = "11\r\n12\r\n13\r\n14\r\n15\r\n16\r\n17\r\n18\r\n_\r\no\r\nN\r\n";
  sim.os.WriteFile("DOOR/NOPAGE.DAT", "Alice\r\nBob\r\n");
  Prepare();
  pager->State.InNoPage = true;  // the sequence starts from a clean state
  EXPECT_EQ(RunPrepared(), 0);
  EXPECT_EQ(pager->State.Config.ReasonColumn, 11);
  EXPECT_EQ(pager->State.Config.InputLength, 18);
  EXPECT_EQ(pager->State.Config.InputFillChar, '_');
  EXPECT_EQ(pager->State.PageMode, 'o');
  EXPECT_EQ(pager->State.NoPage[0].view(), "Alice");
  EXPECT_EQ(pager->State.NoPage[1].view(), "Bob");
  EXPECT_TRUE(pager->State.NoPage[2].empty());
  EXPECT_FALSE(pager->State.InNoPage);
}

// The banner shows on status page 9 also when the record already holds page 9, as it does
// after every earlier run of the pager on the node: start-up drew page 9 with the framework's
// help lines, and the pager's switch draws it again.
struct BannerPageCase {
  const char* name;
  std::uint8_t pageInRecord;
};

class PagerMainBannerPage : public ::testing::TestWithParam<BannerPageCase>,
                            protected PagerFixture {};

TEST_P(PagerMainBannerPage, ShowsThePagersBanner) {
  board.exitInfo.StatusLineMode = GetParam().pageInRecord;
  Prepare();
  sim.keyboard.keys.clear();
  std::string top;
  std::string bottom;
  // At the reason prompt: the rows as they are, then the empty reason.
  sim.clock.When([] { return true; },
                 [&] {
                   top = RowText(door->Video, 23, 80);
                   bottom = RowText(door->Video, 24, 80);
                   sim.keyboard.Type("\r");
                 });
  EXPECT_EQ(RunPrepared(), 0);
  EXPECT_EQ(top, std::string(zombrel::kStatusBanner1));
  EXPECT_EQ(bottom, std::string(zombrel::kStatusBanner2) + std::string(9, ' '));
  EXPECT_EQ(FromBytes<ExitInfoRecord>(ExitInfoBytes()).StatusLineMode, 9);
}

INSTANTIATE_TEST_SUITE_P(Pager, PagerMainBannerPage,
                         ::testing::Values(BannerPageCase{"FirstCallOfTheNode", 1},
                                           BannerPageCase{"PageNineFromTheLastRun", 9}),
                         [](const auto& test) { return std::string(test.param.name); });

struct ScrollLockCase {
  const char* name;
  std::uint8_t shiftFlags;
  bool quiet;
};

class PagerMainScrollLock : public ::testing::TestWithParam<ScrollLockCase>,
                            protected PagerFixture {};

TEST_P(PagerMainScrollLock, IsNotedAtTheStart) {
  sim.keyboard.shiftFlags = GetParam().shiftFlags;
  EXPECT_EQ(RunPagerMain(), 0);
  EXPECT_EQ(pager->State.ScrollLockQuiet, GetParam().quiet);
}

INSTANTIATE_TEST_SUITE_P(
    Pager, PagerMainScrollLock,
    ::testing::Values(ScrollLockCase{"Off", 0, false}, ScrollLockCase{"On", kScrollLock, true},
                      ScrollLockCase{"ShiftsOnly", kShiftLeft | kShiftRight, false},
                      ScrollLockCase{"OnWithShift", kScrollLock | kShiftLeft, true}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- the run header in ZOMB.LOG ----

struct HeaderCase {
  const char* name;
  std::uint8_t dateFormat;
  const char* when;
};

class PagerMainHeader : public ::testing::TestWithParam<HeaderCase>, protected PagerFixture {};

TEST_P(PagerMainHeader, DateInTheCallersFormatThenTheTime) {
  board.exitInfo.DateFormat = GetParam().dateFormat;
  EXPECT_EQ(RunPagerMain(), 0);
  EXPECT_EQ(DoorFile("ZOMB.LOG"), Header(GetParam().when));
}

INSTANTIATE_TEST_SUITE_P(Pager, PagerMainHeader,
                         ::testing::Values(HeaderCase{"DayMonthYear", 1, "21-12-26 14:05:09"},
                                           HeaderCase{"MonthDayYear", 2, "12-21-26 14:05:09"},
                                           HeaderCase{"YearMonthDay", 3, "26-12-21 14:05:09"},
                                           HeaderCase{"MonthName", 4, "21-Dec-2614:05:09"},
                                           HeaderCase{"ZeroMeansMonthName", 0, "21-Dec-2614:05:09"},
                                           HeaderCase{"AboveFourMeansMonthName", 5,
                                                      "21-Dec-2614:05:09"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PagerMainTest, HeaderNamesTheCallerAndTheHandle) {
  board.exitInfo.UserName = "Mary Q. Public";
  board.exitInfo.Handle = "";
  EXPECT_EQ(RunPagerMain(), 0);
  EXPECT_EQ(DoorFile("ZOMB.LOG"), Header("21-12-26 14:05:09", "Mary Q. Public ( )"));
}

TEST_F(PagerMainTest, TwoRunsGiveTwoHeaders) {
  EXPECT_EQ(RunPagerMain(), 0);
  sim.clock.Advance(65'000);
  EXPECT_EQ(RunPagerMain(), 0);
  EXPECT_EQ(DoorFile("ZOMB.LOG"), Header("21-12-26 14:05:09") + Header("21-12-26 14:06:14"));
  EXPECT_EQ(SystemLog(), kBannerLine + "> 21-Dec 14:05:09 RA03 " + MissingScreenNote() + "\r\n" +
                             "> 21-Dec 14:06:14 RA03 " + std::string(zombrel::kLogBanner) + "\r\n" +
                             "> 21-Dec 14:06:14 RA03 " + MissingScreenNote() + "\r\n");
}

// ---- fatal ends ----

struct MalformedRunCase {
  const char* name;
  const char* cfg;
  const char* badLine;  // how the sysop's line names the value: its line and text
};

class PagerMainMalformed : public ::testing::TestWithParam<MalformedRunCase>,
                           protected PagerFixture {};

TEST_P(PagerMainMalformed, EndsWithRuntimeFailure106) {
  board.dieZombCfg = GetParam().cfg;
  sim.os.WriteFile("DOOR/NOPAGE.DAT", "Alice\r\n");
  EXPECT_EQ(RunPagerMain(), 106);

  // The failure line names the reader of DIE_ZOMB.CFG as the place.
  const std::string prefix = "> 21-Dec 14:05:09 RA03 Runtime error 106 at " +
                             Hex4(ModuleSegment("src/pager/pager_config.cpp")) + ":";
  const std::string suffix = " within door, back to the BBS.\r\n";
  // The failure is explained: the file, the line and its text.
  const std::string cause = "DIE_ZOMB.CFG in " + sim.os.Root() + "/DOOR: " + GetParam().badLine +
                            " is not a whole number from -32768 to 32767 [C:\\DOOR\\DIE_ZOMB.CFG]";
  const std::string explained = "> 21-Dec 14:05:09 RA03 " + cause + "\r\n";
  std::string log = SystemLog();
  ASSERT_TRUE(log.ends_with(explained)) << log;
  log.resize(log.size() - explained.size());
  EXPECT_EQ(sim.os.Diagnostics().back(), cause);
  ASSERT_EQ(log.size(), kBannerLine.size() + prefix.size() + 4 + suffix.size()) << log;
  EXPECT_EQ(log.substr(0, kBannerLine.size()), kBannerLine);
  EXPECT_EQ(log.substr(kBannerLine.size(), prefix.size()), prefix);
  const std::string offset = log.substr(kBannerLine.size() + prefix.size(), 4);
  EXPECT_EQ(offset.find_first_not_of("0123456789ABCDEF"), std::string::npos) << offset;
  EXPECT_EQ(log.substr(log.size() - suffix.size()), suffix);

  // The header came before the configuration; the no-page list was never reached.
  EXPECT_EQ(DoorFile("ZOMB.LOG"), Header("21-12-26 14:05:09"));
  EXPECT_TRUE(pager->State.NoPage[0].empty());
  EXPECT_TRUE(RecordWrittenBack(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Pager, PagerMainMalformed,
    ::testing::Values(
        MalformedRunCase{"LettersAfterDigits",
                         "12a\r\n20\r\n14\r\n30\r\n22\r\n100\r\n800\r\n40\r\n\xFA\r\nN\r\nN\r\n",
                         "line 1 \"12a\""},
        MalformedRunCase{"NoDigitsAtAll",
                         "10\r\n20\r\nabc\r\n30\r\n22\r\n100\r\n800\r\n40\r\n\xFA\r\nN\r\nN\r\n",
                         "line 3 \"abc\""},
        // Blank lines are skipped before a number, but still counted.
        MalformedRunCase{
            "AfterBlankLines",
            "10\r\n\r\n\r\n20\r\n-\r\n30\r\n22\r\n100\r\n800\r\n40\r\n\xFA\r\nN\r\nN\r\n",
            "line 5 \"-\""},
        MalformedRunCase{
            "NotText", "10\r\n20\r\n14\r\n\x01\xFA\r\n22\r\n100\r\n800\r\n40\r\n\xFA\r\nN\r\nN\r\n",
            "line 4 \"\\x01\\xFA\""},
        MalformedRunCase{"BeyondSixteenBits",
                         "10\r\n20\r\n14\r\n30\r\n22\r\n100\r\n99999\r\n40\r\n\xFA\r\nN\r\nN\r\n",
                         "line 7 \"99999\""}),
    [](const auto& test) { return std::string(test.param.name); });

struct FileFaultCase {
  const char* name;
  const char* file;     // every open of it is denied
  const char* zombLog;  // what ZOMB.LOG holds afterwards; nullptr: there is none
};

class PagerMainFileFault : public ::testing::TestWithParam<FileFaultCase>,
                           protected PagerFixture {};

TEST_P(PagerMainFileFault, IsFatalAfterTheStartAndTheRecordIsWrittenBack) {
  Prepare();
  const std::string file = GetParam().file;
  sim.os.beforeFileOperation = [file](std::string_view path) {
    return path.ends_with(file) ? kDosAccessDenied : 0;
  };
  EXPECT_EQ(RunPrepared(), kDosAccessDenied);
  const std::string log = SystemLog();
  EXPECT_EQ(log.substr(0, kBannerLine.size()), kBannerLine);
  EXPECT_NE(log.find("Runtime error 5 at ", kBannerLine.size()), std::string::npos) << log;
  if (GetParam().zombLog) {
    EXPECT_EQ(DoorFile("ZOMB.LOG"), GetParam().zombLog);
  } else {
    EXPECT_FALSE(sim.os.Exists("DOOR/ZOMB.LOG"));
  }
  EXPECT_TRUE(RecordWrittenBack(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Pager, PagerMainFileFault,
    ::testing::Values(FileFaultCase{"LockedPagerLog", "ZOMB.LOG", nullptr},
                      FileFaultCase{"LockedNoPageList", "NOPAGE.DAT",
                                    "---\r\n21-12-26 14:05:09\r\nJohn Doe (Johnny )\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
