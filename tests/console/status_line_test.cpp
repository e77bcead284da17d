// The status line: the ten pages cell for cell in the configured colours, the redraw rules, the
// window of 23 or 25 rows with the cursor kept off the status rows, and the caller's age.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "harness/console_rig.h"

namespace nimb::test {
namespace {

// The background sits in the high four bits and the foreground in the low four: background 1 and
// foreground 14 give 0x1E. The fixture's constructor configures these same numbers, so a change
// there needs the matching change here.
constexpr std::uint8_t kStatusColour = 0x1E;     // yellow on blue
// Background 4 and foreground 12 give 0x4C. The top bit, 0x80, makes the cell blink and turns that
// into 0xCC.
constexpr std::uint8_t kWantsChatColour = 0xCC;  // light red on red, blinking

// An 80-column row with each text placed at its 1-based column, spaces elsewhere.
std::string Layout(std::initializer_list<std::pair<int, std::string>> texts) {
  // The row starts as 80 spaces, so a test compares blank cells as well as text, and anything left
  // over from an earlier drawing shows up as a difference.
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) {
    // Where texts overlap, the later one wins. A text that runs past the end makes the row longer:
    // five characters at column 78 replace the last three cells and leave 82, which the final
    // substr cuts back to 80.
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  }
  return row.substr(0, 80);
}

// The fixture is itself the rig. Tests fill `board` first, then `WhileStarted` brings the call up
// and hands the rig to the checks as `d`. `Row` and `Colours` read the fixture's own `Video`, so
// the checks rely on `d` drawing to that same screen, and both are of use only inside the
// callback, while the call is up.
class StatusLineTest : public ::testing::Test, public ConsoleRig {
 protected:
  // The colours are set here, ahead of each test body, so they are in the configuration before
  // `RunCall` starts the door.
  StatusLineTest() {
    board.config.StatusLineForeground = 14;
    board.config.StatusLineBackground = 1;
    board.config.WantsChatForeground = 12;
    board.config.WantsChatBackground = 4;
  }

  // Starts the call on the board and runs the checks while it is up.
  void WhileStarted(const std::function<void(ConsoleRig&)>& checks) {
    // A non-zero result of the call fails the test even when each check in the callback passed.
    EXPECT_EQ(RunCall(checks), 0);
  }

  // Screen row 24 or 25 (1-based), as text and as attributes.
  std::string Row(int row) const {
    // Tests name rows 1-based, as a user counts them, while `Video.At` counts from 0: row 24 is
    // read at index 23.
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(Video.At(column, row - 1).character);
    }
    return text;
  }
  std::vector<std::uint8_t> Colours(int row) const {
    std::vector<std::uint8_t> colours;
    for (int column = 0; column < kScreenColumns; ++column) {
      colours.push_back(Video.At(column, row - 1).attribute);
    }
    return colours;
  }
  // Comparing against a whole row of one colour also covers the blank cells, so a page that paints
  // only behind its text fails.
  static std::vector<std::uint8_t> AllIn(std::uint8_t colour) {
    return std::vector<std::uint8_t>(kScreenColumns, colour);
  }
};

// ---- page 1: the caller ----

struct ConnectionCase {
  const char* name;
  std::uint16_t baudRate;
  bool errorFree;
  const char* suffix;
  const char* expected;
  // Cases that leave out the last value get Springfield. An explicit empty string stands for a
  // caller without a location.
  const char* location = "Springfield";
};

// The suffix counts only on an error-free connection. "ARQ" gets a slash put before it, "/V42BIS"
// keeps the one it has, and an empty suffix still leaves the slash, as in "2400/".
TEST_F(StatusLineTest, ConnectionTextJoinsTheErrorFreeSuffixWithOneSlash) {
  const ConnectionCase cases[] = {
      {"suffix without slash", 14400, true, "ARQ", "John Doe of Springfield at 14400/ARQ bps"},
      {"suffix with slash", 14400, true, "/V42BIS", "John Doe of Springfield at 14400/V42BIS bps"},
      {"no error correction", 14400, false, "ARQ", "John Doe of Springfield at 14400 bps"},
      {"empty suffix", 2400, true, "", "John Doe of Springfield at 2400/ bps"},
      {"local caller", 0, false, "", "John Doe of Springfield at 0 bps"},
      // DOOR32.SYS names no location: the caller is not "of" anywhere.
      {"no location", 38400, false, "", "John Doe at 38400 bps", ""},
      {"no location, error-free", 14400, true, "ARQ", "John Doe at 14400/ARQ bps", ""},
  };
  // All cases share one call, so each sets all four fields; a value left out would carry over from
  // the case before.
  WhileStarted([&](ConsoleRig& d) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      d.Record().Location = c.location;
      d.Record().BaudRate = c.baudRate;
      d.Record().ErrorFreeConnect = c.errorFree ? 1 : 0;
      d.Bbs.Modem.ErrorFreeSuffix = c.suffix;
      // Forced is needed because page 1 stays up from case to case, and the same page is otherwise
      // not drawn again.
      d.Status.SetStatusLine(1, StatusRedraw::Forced);
      EXPECT_EQ(Row(24), Layout({{1, c.expected}, {59, "[PAGE ON]"}, {70, "[Line: 3]"}}));
    }
  });
}

// The full text is 35 + 4 + 25 + 9 = 73 characters, too long to stand before the marks. It is cut
// at 57, which leaves column 58 blank before "[PAGE ON]", or at 50 when "[EMSI]" starts at column
// 52.
TEST_F(StatusLineTest, LongNamesAreCutBeforeTheEmsiAndPageMarks) {
  board.exitInfo.UserName = "Bartholomew Maximilian Fitzgerald-X";  // 35 characters
  board.exitInfo.Location = "Llanfairpwllgwyngyll Nrth";            // 25 characters
  board.userOn[1] = TestBoard::UserOnEntry(board.exitInfo.UserName.view(), 3);
  const std::string connection =
      "Bartholomew Maximilian Fitzgerald-X of Llanfairpwllgwyngyll Nrth at 0 bps";
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(1, StatusRedraw::Forced);
    EXPECT_EQ(Row(24),
              Layout({{1, connection.substr(0, 57)}, {59, "[PAGE ON]"}, {70, "[Line: 3]"}}));
    // The EMSI mark appears only with a session and takes seven columns from the connection text,
    // moving the cut from 57 to 50.
    d.Record().EmsiSession = 1;
    d.Status.SetStatusLine(1, StatusRedraw::Forced);
    EXPECT_EQ(
        Row(24),
        Layout(
            {{1, connection.substr(0, 50)}, {52, "[EMSI]"}, {59, "[PAGE ON]"}, {70, "[Line: 3]"}}));
  });
}

TEST_F(StatusLineTest, PagingStateFollowsThePagingStatusFile) {
  WhileStarted([&](ConsoleRig& d) {
    // The file changes while the call is up, so the page passes only if the paging state is read
    // again for the drawing: 2 shows OFF and 3 shows ON.
    sim.os.WriteFile("RA/PAGESTAT.RA", "2\r\n");
    d.Status.SetStatusLine(1, StatusRedraw::Forced);
    // Index 58 is column 59. The eleven characters reach up to the line mark at column 70, so the
    // shorter "[PAGE ON]" must also blank the cell where the longer mark had its closing bracket.
    EXPECT_EQ(Row(24).substr(58, 11), "[PAGE OFF] ");
    sim.os.WriteFile("RA/PAGESTAT.RA", "3\r\n");
    d.Status.SetStatusLine(1, StatusRedraw::Forced);
    EXPECT_EQ(Row(24).substr(58, 11), "[PAGE ON]  ");
  });
}

TEST_F(StatusLineTest, NodeNumberTakesTwoColumns) {
  // A one-digit node is padded with a space, so both marks are nine characters long and fill
  // columns 70 to 78; the two spaces added below complete the row.
  const std::pair<std::uint8_t, const char*> cases[] = {{3, "[Line: 3]"}, {12, "[Line:12]"}};
  WhileStarted([&](ConsoleRig& d) {
    for (const auto& [node, expected] : cases) {
      d.Caller.NodeNumber = node;
      d.Status.SetStatusLine(1, StatusRedraw::Forced);
      EXPECT_EQ(Row(24).substr(69), std::string(expected) + "  ") << int{node};
    }
  });
}

struct MarksCase {
  const char* name;
  bool ansi;
  bool avatar;
  bool rip;
  bool sysopNext;
  // Columns are 1-based, as in `Layout`.
  std::vector<std::pair<int, std::string>> marks;
};

// RIP replaces both the ANSI and the AVATAR mark, even with both enabled. Otherwise each mark has
// its own column and does not move when another is absent: "[AVT]" stays at 51 without "[ANSI]".
TEST_F(StatusLineTest, SecurityTimeAndTerminalMarksStandInTheirColumns) {
  const MarksCase cases[] = {
      {"ansi and avatar", true, true, false, false, {{44, "[ANSI]"}, {51, "[AVT]"}}},
      {"rip hides the others", true, true, true, false, {{44, "[RIP]"}}},
      {"avatar alone", false, true, false, false, {{51, "[AVT]"}}},
      {"ansi alone", true, false, false, false, {{44, "[ANSI]"}}},
      {"plain", false, false, false, false, {}},
      {"sysop next", true, false, false, true, {{39, "[SN]"}, {44, "[ANSI]"}}},
  };
  WhileStarted([&](ConsoleRig& d) {
    d.Record().SecurityLevel = 10;
    d.Record().TimeLeftMinutes = 45;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      d.Caller.AnsiEnabled = c.ansi;
      d.Caller.AvatarEnabled = c.avatar;
      d.Record().RipMode = c.rip ? 1 : 0;
      d.Record().SysopNextFlag = c.sysopNext ? 1 : 0;
      d.Status.SetStatusLine(1, StatusRedraw::Forced);
      // The security level is padded to a fixed width, so "Time:" starts at column 17 for level 10
      // here and for level 100 in the wants-chat test.
      std::string expected = Layout({{1, "Security: 10    Time: 45 mins "}, {70, "[F9]=Help"}});
      for (const auto& [column, mark] : c.marks) {
        // As many characters are replaced as are put in, so the row stays 80 long.
        expected.replace(static_cast<std::size_t>(column - 1), mark.size(), mark);
      }
      EXPECT_EQ(Row(25), expected);
      EXPECT_EQ(Colours(25), AllIn(kStatusColour));
    }
  });
}

TEST_F(StatusLineTest, WantsChatMarkBlinksInItsOwnColour) {
  WhileStarted([&](ConsoleRig& d) {
    d.Caller.AnsiEnabled = true;
    d.Caller.AvatarEnabled = true;
    d.Record().WantsChat = 1;
    d.Status.SetStatusLine(1, StatusRedraw::Forced);
    EXPECT_EQ(Row(25), Layout({{1, "Security: 100   Time: 60 mins "},
                               {44, "[ANSI]"},
                               {51, "[AVT]"},
                               {57, "[WANTS CHAT]"},
                               {70, "[F9]=Help"}}));
    std::vector<std::uint8_t> expected = AllIn(kStatusColour);
    // The mark is twelve characters long, so columns 57 to 68 carry its colour and the cells on
    // both sides keep the status colour.
    for (int column = 57; column <= 68; ++column) expected[column - 1] = kWantsChatColour;
    EXPECT_EQ(Colours(25), expected);
    EXPECT_EQ(Colours(24), AllIn(kStatusColour));
    // The mark goes with the next full drawing once the wish is gone.
    d.Record().WantsChat = 0;
    d.Status.SetStatusLine(1, StatusRedraw::Forced);
    EXPECT_EQ(Row(25).substr(56, 12), std::string(12, ' '));
    // The colour has to go along with the text; otherwise twelve blank cells would go on blinking.
    EXPECT_EQ(Colours(25), AllIn(kStatusColour));
  });
}

// ---- the other pages ----

TEST_F(StatusLineTest, CallsPageShowsPhonesDatesAndAge) {
  board.exitInfo.VoicePhone = "555-1234";
  board.exitInfo.DataPhone = "555-9876";
  // Stored dates are month-day-year and are shown as day, month name and year: "12-20-26" becomes
  // "20-Dec-26".
  board.exitInfo.LastCallTime = "13:37";
  board.exitInfo.LastCallDate = "12-20-26";
  board.exitInfo.FirstCallDate = "01-02-95";
  board.exitInfo.TimesCalled = 42;
  // The age on the page comes from the rig's clock. For this birth date 25 is right only from 4
  // July 2026 to 3 July 2027, so moving that clock can break the test.
  board.exitInfo.BirthDate = "07-04-01";
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(2);
    EXPECT_EQ(Row(24), Layout({{1, "Voice#: 555-1234"},
                               {23, "Last Call    : 13:37 on 20-Dec-26  First Call : 02-Jan-95"}}));
    EXPECT_EQ(Row(25), Layout({{1, "Data #: 555-9876"},
                               {23, "Times Called : 42"},
                               {48, "Age : 25"},
                               {59, "Birthdate : 04-Jul-01"}}));
    // A full-length phone number pushes the rest along instead of being cut.
    d.Record().VoicePhone = "+1-555-123-4567";
    d.Status.SetStatusLine(2, StatusRedraw::Forced);
    // "Voice#: " and the phone number take 8 + 15 = 23 columns, so "Last Call" starts at column 24
    // instead of 23.
    EXPECT_EQ(Row(24).substr(0, 30), "Voice#: +1-555-123-4567Last Ca");
  });
}

TEST_F(StatusLineTest, TransfersPageShowsCountsAndFlags) {
  board.exitInfo.UploadKb = 1234;
  board.exitInfo.UploadFiles = 5;
  board.exitInfo.DownloadKb = 678;
  board.exitInfo.DownloadFiles = 9;
  // Flags are shown lowest bit first: 0x03 sets the first two places, "XX------", and 0x80 the
  // last one, "-------X".
  board.exitInfo.FlagsA = 0x03;
  board.exitInfo.FlagsB = 0x80;
  board.exitInfo.FlagsC = 0x00;
  board.exitInfo.FlagsD = 0xFF;
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(3);
    EXPECT_EQ(Row(24), Layout({{1, "UpLoads: 1234k, 5 files"}, {33, "Downloads: 678k, 9 files"}}));
    EXPECT_EQ(Row(25),
              Layout({{1, "Flags: (A):XX------  (B):-------X  (C):--------  (D):XXXXXXXX"}}));
  });
}

struct SystemPageCase {
  const char* name;
  const char* lastCaller;
  std::uint8_t eventStatus;
  const char* comment;
  // These hold complete rows, compared cell for cell, so a case that expects no comment also
  // proves that the "Com:" label is gone.
  std::string top;
  std::string bottom;
};

// Only event status 1 shows the event; 0 and 2 both read "none". The comment is trimmed, and one
// of blanks alone drops its label. With the long name the text reaches column 78, past the clock's
// usual place at 68, so the clock follows directly and only "[T" fits.
TEST_F(StatusLineTest, SystemPageShowsLastCallerClockEventAndComment) {
  const SystemPageCase cases[] = {
      {"event and comment", "Jane Roe", 1, "  Likes cats  ",
       Layout({{1, "Last Caller: Jane Roe    Total System Calls : 31337"}, {68, "[Time:14:05]"}}),
       Layout({{1, "Next Event: 03:00, errlvl: 50, Com: Likes cats"}})},
      {"no event, blank comment", "Jane Roe", 0, "   ",
       Layout({{1, "Last Caller: Jane Roe    Total System Calls : 31337"}, {68, "[Time:14:05]"}}),
       Layout({{1, "Next Event: none, errlvl: 0"}})},
      {"long name cuts the row at 80", "Bartholomew Maximilian Fitzgerald-X", 2, "",
       "Last Caller: Bartholomew Maximilian Fitzgerald-X    Total System Calls : 31337[T",
       Layout({{1, "Next Event: none, errlvl: 0"}})},
  };
  WhileStarted([&](ConsoleRig& d) {
    // The event fields stay filled in for all cases, so "errlvl: 0" shows that the stored 50 is
    // held back when there is no event.
    d.Record().TotalSystemCalls = 31337;
    d.Record().EventStartTime = "03:00";
    d.Record().EventErrorLevel = 50;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      d.Record().LastCallerName = c.lastCaller;
      d.Record().EventStatus = c.eventStatus;
      d.Record().Comment = c.comment;
      d.Status.SetStatusLine(4, StatusRedraw::Forced);
      EXPECT_EQ(Row(24), c.top);
      EXPECT_EQ(Row(25), c.bottom);
    }
  });
}

TEST_F(StatusLineTest, MessagesPageEndsTheLanguageNameAtColumn65) {
  board.exitInfo.MessagesPosted = 12;
  board.exitInfo.HighMessageRead = 345;
  board.exitInfo.UserGroup = 7;
  board.exitInfo.NetmailCredit = 100;
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(5);
    // The language name is aligned to its right end: "English" has seven letters and so starts at
    // column 59 to end at 65. Another name length moves the start.
    EXPECT_EQ(Row(24), Layout({{1, "Msgs posted    : 12"},
                               {30, "Highread : 345"},
                               {59, "English"},
                               {68, "Group : 7"}}));
    EXPECT_EQ(Row(25), Layout({{1, "Netmail credit : 100"}, {30, "Handle   : Johnny"}}));
  });
}

TEST_F(StatusLineTest, VersionPageCentresTheDoorAndTheFramework) {
  // Only the name and version are looked for in each row, so the wording around them can change
  // without breaking the test.
  const std::pair<int, std::vector<std::string>> rows[] = {
      {24, {"zombrel", ZOMBREL_VERSION}},
      {25, {"nimb", NIMB_VERSION}},
  };
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(6);
    for (const auto& [row, words] : rows) {
      const std::string text = Row(row);
      const std::size_t first = text.find_first_not_of(' ');
      const std::size_t last = text.find_last_not_of(' ');
      // This one is fatal because the arithmetic below means nothing for a blank row. It leaves
      // only the callback; the call still ends normally.
      ASSERT_NE(first, std::string::npos) << row;
      const std::size_t length = last - first + 1;
      // `first` counts from 0. A text of 20 characters has to start at index 30, which leaves 30
      // blanks on either side.
      EXPECT_EQ(first, 40 - length / 2) << text;
      for (const auto& word : words) EXPECT_NE(text.find(word), std::string::npos) << text;
    }
  });
}

struct EmsiCase {
  const char* name;
  bool session;
  const char* software;
  const char* requests;
  std::string top;
  std::string bottom;
};

// The last word of the software name is taken as the version and moves to row 25; a single word
// stays up and leaves the version empty. Requests are aligned to the right: "FNC,XMA" starts at 73
// and "HAT" at 77, both ending at 79. Without a session the stored software and requests are
// ignored.
TEST_F(StatusLineTest, EmsiPageMovesTheSoftwareVersionDownAndEndsRequestsAtColumn79) {
  const EmsiCase cases[] = {
      {"no session", false, "FrontDoor 2.12", "FNC",
       Layout({{1, "EMSI information: no EMSI session with this caller"}}), Layout({})},
      {"name and version", true, "FrontDoor 2.12", "FNC,XMA",
       Layout({{1, "EMSI software: FrontDoor"}}),
       Layout({{1, "EMSI version : 2.12"}, {73, "FNC,XMA"}})},
      {"several words", true, "Terminate 5.00 Pro/A", "HAT",
       Layout({{1, "EMSI software: Terminate 5.00"}}),
       Layout({{1, "EMSI version : Pro/A"}, {77, "HAT"}})},
      {"one word stays up", true, "Binkley", "", Layout({{1, "EMSI software: Binkley"}}),
       Layout({{1, "EMSI version :"}})},
  };
  WhileStarted([&](ConsoleRig& d) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      d.Record().EmsiSession = c.session ? 1 : 0;
      d.Record().EmsiSoftware = c.software;
      d.Record().EmsiRequests = c.requests;
      d.Status.SetStatusLine(7, StatusRedraw::Forced);
      EXPECT_EQ(Row(24), c.top);
      EXPECT_EQ(Row(25), c.bottom);
    }
  });
}

// Page 8 is blank but still a status line: its rows keep the status colour and the window ends at
// row 23. Page 10 is the one that gives the rows back.
TEST_F(StatusLineTest, BlankAndHelpPagesKeepTheRowsReserved) {
  WhileStarted([&](ConsoleRig& d) {
    d.Options.StatusHelpLine1 = "ALT: [C]hat [E]dit";
    // The hex escape stops at the dash, so \x18 is a single character and takes one cell.
    d.Options.StatusHelpLine2 = "     [S]ecurity \x18-Inc Time";
    d.Status.SetStatusLine(9);
    EXPECT_EQ(Row(24), Layout({{1, "ALT: [C]hat [E]dit"}}));
    EXPECT_EQ(Row(25), Layout({{1, "     [S]ecurity \x18-Inc Time"}}));
    d.Status.SetStatusLine(8);
    EXPECT_EQ(Row(24), Layout({}));
    EXPECT_EQ(Row(25), Layout({}));
    EXPECT_EQ(Colours(24), AllIn(kStatusColour));
    EXPECT_EQ(d.Console.WindowBottom(), 23);
  });
}

TEST_F(StatusLineTest, EveryPageIsDrawnInTheStatusColourAndKeepsBothModesInStep) {
  WhileStarted([&](ConsoleRig& d) {
    // The help text and EMSI session give pages 9 and 7 something to draw, so their colours are
    // checked under text too.
    d.Options.StatusHelpLine1 = "help";
    d.Record().EmsiSession = 1;
    d.Record().EmsiSoftware = "Mailer 1.0";
    for (std::uint8_t page = 1; page <= 10; ++page) {
      SCOPED_TRACE(int{page});
      // Output's current colour differs from both status colours and must be unchanged after each
      // drawing, or the caller's next text would come out in the wrong one.
      d.Console.TextAttr = 0x4F;
      d.Status.SetStatusLine(page);
      const std::uint8_t colour = page == 10 ? 0x07 : kStatusColour;
      EXPECT_EQ(Colours(24), AllIn(colour));
      EXPECT_EQ(Colours(25), AllIn(colour));
      EXPECT_EQ(d.Console.TextAttr, 0x4F);
      // The mode is held in the terminal and in the record, and both must name the page now shown.
      EXPECT_EQ(d.Terminal.StatusLineMode, page);
      EXPECT_EQ(d.Record().StatusLineMode, page);
      EXPECT_EQ(d.Console.WindowBottom(), page == 10 ? 25 : 23);
    }
  });
}

// ---- redraw rules and the window ----

TEST_F(StatusLineTest, SavedPageIsDrawnAtStart) {
  // The page number is in the exit info before the call starts, and the test never calls
  // `SetStatusLine`, so the drawing can only come from the start itself.
  board.exitInfo.StatusLineMode = 4;
  board.exitInfo.LastCallerName = "Jane Roe";
  WhileStarted([&](ConsoleRig& d) {
    EXPECT_EQ(Row(24).substr(0, 22), "Last Caller: Jane Roe ");
    EXPECT_EQ(Colours(24), AllIn(kStatusColour));
    EXPECT_EQ(d.Terminal.StatusLineMode, 4);
    EXPECT_EQ(d.Console.WindowBottom(), 23);
  });
}

TEST_F(StatusLineTest, SamePageIsOnlyRedrawnWhenForced) {
  WhileStarted([&](ConsoleRig& d) {
    d.Record().TimeLeftMinutes = 45;
    // This has to count as a change of page for the 45 minutes to be drawn, so the test relies on
    // the call not starting on page 1.
    d.Status.SetStatusLine(1);
    d.Record().TimeLeftMinutes = 30;
    d.Status.SetStatusLine(1);
    // The record already says 30 here; the old 45 shows that an unforced request for the current
    // page draws nothing.
    EXPECT_EQ(Row(25).substr(22, 8), "45 mins ");
    d.Status.SetStatusLine(1, StatusRedraw::Forced);
    EXPECT_EQ(Row(25).substr(22, 8), "30 mins ");
  });
}

TEST_F(StatusLineTest, PagesOutsideTheRangeChangeNothing) {
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(3);
    const std::string top = Row(24);
    for (std::uint8_t page : std::initializer_list<std::uint8_t>{0, 11, 20, 21, 255}) {
      // The changed count makes an unwanted redraw visible: had page 3 been drawn again, its top
      // row would no longer match the saved one.
      d.Record().UploadKb = 999;
      d.Status.SetStatusLine(page);
      EXPECT_EQ(d.Terminal.StatusLineMode, 3) << int{page};
      EXPECT_EQ(Row(24), top) << int{page};
    }
  });
}

TEST_F(StatusLineTest, PageTenBlanksAndFreesTheRowsOnce) {
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(1);
    // The rows must be blanked in 0x07 and not in output's current colour, which is set to
    // something else here to tell the two apart.
    d.Console.TextAttr = 0x1F;
    d.Status.SetStatusLine(10);
    EXPECT_EQ(Row(24), Layout({}));
    EXPECT_EQ(Row(25), Layout({}));
    EXPECT_EQ(Colours(24), AllIn(0x07));
    EXPECT_EQ(Colours(25), AllIn(0x07));
    EXPECT_EQ(d.Console.WindowBottom(), 25);
    EXPECT_EQ(d.Terminal.LastRow(), 25);
    EXPECT_EQ(d.Record().StatusLineMode, 10);
    // Output now owns the rows; neither a second removal nor a forced one touches them.
    d.Console.WriteAt(0, 24, "output on row 25");
    d.Status.SetStatusLine(10);
    d.Status.SetStatusLine(kNoStatusLine, StatusRedraw::Forced);
    EXPECT_EQ(Row(25), Layout({{1, "output on row 25"}}));
    // The attribute is checked too, since the forced removal could leave the text alone and still
    // recolour the row.
    EXPECT_EQ(Colours(25)[0], 0x1F);
  });
}

// ---- a notice for the sysop ----

// A notice goes on the status rows and off again kNoticeMs later, without a key: the door waiting
// for one wakes for it. The cursor and what output shows stay as they were.
TEST_F(StatusLineTest, ANoticeShowsOnTheStatusRowsAndGoesByItself) {
  const std::string notice = "No sysop terminal: the shell is not opened.";
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(1);
    const std::string top = Row(24);
    const std::string bottom = Row(25);
    // `GotoXY` takes column and row counted from 1, while `Video` reports the cursor from 0, hence
    // the + 1 in the checks.
    d.Console.GotoXY(12, 18);
    const std::uint64_t shownAt = sim.clock.Milliseconds();
    d.Status.ShowNotice(notice);
    EXPECT_EQ(Row(24), Layout({{1, notice}}));
    EXPECT_EQ(Row(25), Layout({}));
    EXPECT_EQ(Colours(24), AllIn(kStatusColour));
    EXPECT_EQ(d.Video.CursorColumn() + 1, 12);
    EXPECT_EQ(d.Video.CursorRow() + 1, 18);
    // Looked at while the door waits for a key that comes long after.
    std::string shortlyBefore;
    std::string shortlyAfter;
    // The looks are booked on the simulated clock and run while `ReadKey` waits: one 100 ms before
    // the notice is due to go, the other 60 ms after, so its removal need not fall on the exact
    // millisecond.
    sim.clock.At(shownAt + kNoticeMs - 100, [&] { shortlyBefore = Row(24); });
    sim.clock.At(shownAt + kNoticeMs + 60, [&] { shortlyAfter = Row(24); });
    // The key must come later than both looks. If it came earlier, `ReadKey` would return before
    // they ran and the two strings would stay empty.
    sim.clock.At(shownAt + 10000, [&] { sim.keyboard.Type("x"); });
    EXPECT_EQ(d.Keys.ReadKey(), 'x');
    EXPECT_EQ(shortlyBefore, Layout({{1, notice}}));
    EXPECT_EQ(shortlyAfter, top);
    // The notice blanked row 25 as well, so both rows of the page have to come back.
    EXPECT_EQ(Row(25), bottom);
    EXPECT_EQ(d.Video.CursorColumn() + 1, 12);
    EXPECT_EQ(d.Video.CursorRow() + 1, 18);
  });
}

// Without a status line the rows are output's: the notice goes over them for a while, and what
// they showed comes back, except where output wrote meanwhile. A notice longer than a row takes
// the second.
TEST_F(StatusLineTest, ANoticeOverOutputGivesTheRowsBackAsOutputLeftThem) {
  // At 100 characters the notice fills row 24 with 80 and puts the remaining 20 on row 25.
  const std::string notice(100, 'n');
  WhileStarted([&](ConsoleRig& d) {
    d.Status.SetStatusLine(10);
    d.Console.WriteAt(0, 23, "output on row 24");
    d.Console.WriteAt(0, 24, "output on row 25");
    d.Status.ShowNotice(notice);
    EXPECT_EQ(Row(24), notice.substr(0, 80));
    EXPECT_EQ(Row(25), Layout({{1, notice.substr(80)}}));
    // `WriteAt` counts from 0, so this covers the "on " of "output on row 25" while the notice is
    // up. Those three cells keep the new text, and the rest of the row returns to what was there
    // before.
    d.Console.WriteAt(7, 24, "NEW");
    d.Keys.Pause(kNoticeMs + 100);
    EXPECT_EQ(Row(24), Layout({{1, "output on row 24"}}));
    EXPECT_EQ(Row(25), Layout({{1, "output NEWrow 25"}}));
  });
}

struct CursorCase {
  const char* name;
  // `from` is put up first because it decides which rows the cursor can be placed on: rows 24 and
  // 25 belong to the window only under page 10.
  std::uint8_t from;
  std::uint8_t page;
  int column;
  int row;
  int expectedRow;
};

// Only the row is ever corrected, to 23, the last one above the status line; the column stays,
// even at 80. Taking the status line away moves nothing.
TEST_F(StatusLineTest, CursorStaysWhereItWasButNeverOnTheStatusRows) {
  const CursorCase cases[] = {
      {"row 25 moves up", 10, 1, 17, 25, 23},      {"row 24 moves up", 10, 4, 80, 24, 23},
      {"row 12 stays", 10, 2, 5, 12, 12},          {"another page keeps row 23", 1, 3, 9, 23, 23},
      {"removal keeps row 12", 1, 10, 33, 12, 12},
  };
  WhileStarted([&](ConsoleRig& d) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      d.Status.SetStatusLine(c.from, StatusRedraw::Forced);
      // This has to come after the first page is drawn, when the window already has the size that
      // page gives it.
      d.Console.GotoXY(c.column, c.row);
      d.Status.SetStatusLine(c.page, StatusRedraw::Forced);
      EXPECT_EQ(d.Video.CursorColumn() + 1, c.column);
      EXPECT_EQ(d.Video.CursorRow() + 1, c.expectedRow);
      EXPECT_EQ(d.Console.WindowBottom(), c.page == 10 ? 25 : 23);
    }
  });
}

// ---- the caller's age ----

struct AgeCase {
  // Written as month-day-year with a two-digit year.
  const char* birth;
  int year;
  int month;
  int day;
  int age;
};

// The year counts only once the birthday is reached: born 03-15-70, a caller is 26 on 15 March
// 1996 and 25 the day before. A birth year of 01 seen from 2026 gives 25. A birth date later than
// today, an impossible month or day, and text that is no date all give 0.
TEST(StatusLineAge, WholeYearsFromTheBirthDate) {
  const AgeCase cases[] = {
      {"03-15-70", 1996, 3, 15, 26},                                  // the birthday itself
      {"03-15-70", 1996, 3, 14, 25},                                  // the day before
      {"01-31-70", 1996, 3, 1, 26},                                   // an earlier month
      {"11-02-70", 1996, 3, 1, 25},                                   // a later month
      {"03-15-95", 1996, 3, 15, 1},   {"03-15-96", 1996, 12, 31, 0},  // this year's two digits
      {"03-15-97", 1996, 12, 31, 0},                                  // a higher two-digit year
      {"07-04-01", 2026, 12, 21, 25}, {"13-01-70", 1996, 3, 15, 0},   // no such month
      {"00-10-70", 1996, 3, 15, 0},   {"02-32-70", 1996, 3, 15, 0},   // no such day
      {"02-00-70", 1996, 3, 15, 0},   {"ab-cd-ef", 1996, 3, 15, 0},  {"", 1996, 3, 15, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.birth) + " on " + std::to_string(c.year));
    // Each case has its own platform and door, and the clock is set before the door is built on
    // it. No call is run: `CallerAge` needs just the record and the clock.
    SimPlatform sim;
    DateTime today;
    today.year = c.year;
    today.month = c.month;
    today.day = c.day;
    today.hour = 12;
    sim.clock = SimClock(today);
    ConsoleRig door(sim);
    door.Record().BirthDate = c.birth;
    EXPECT_EQ(door.Status.CallerAge(), c.age);
  }
}

}  // namespace
}  // namespace nimb::test
