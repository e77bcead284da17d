// The split-screen chat on the simulated platform: the layouts for each height, typing, word
// wrap, scrolling and the editing keys of both sides, with the caller's terminal (libvterm)
// showing the same picture as the local screen.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "chat/chat_test_support.h"
#include "chat/split_screen_chat.h"

namespace nimb::test {
namespace {

class SplitScreenTest : public ChatTest {
 protected:
  // Runs the split-screen chat itself after `script` has scheduled the keys; the sysop's ESC
  // is typed after them, and both screens are taken just before it.
  ChatEnd RunSplit(KeyScript& script, bool end = true) {
    SnapshotAt(script.Now() + 50, shown);
    if (end) script.Sysop("\x1B");
    ChatEnd result = ChatEnd::CannotStart;
    RunCall([&](HotkeysRig& d) {
      SplitScreenChat split({d.Keys, d.Out, d.Screen, d.Port, d.SysopKeyTable, d.Caller, d.Bbs,
                             d.Notices, d.platform.clock});
      result = split.Run();
      after = {Sent(), d.Video};
    });
    return result;
  }

  // Both screens at the snapshot agree; returns the caller's.
  void ExpectSameScreens(CallerScreen& caller, int rows = 23) {
    Show(caller, shown.sent);
    EXPECT_EQ(ScreenMismatch(shown.video, caller, rows), "");
  }

  std::string Row(int row) const { return LocalRowText(shown.video, row - 1); }
  int CursorColumn() const { return shown.video.CursorColumn() + 1; }
  int CursorRow() const { return shown.video.CursorRow() + 1; }

  Snapshot shown;
  Snapshot after;
};

// ---- layouts ----

struct LayoutCase {
  const char* name;
  CallerMode mode;
  std::uint16_t screenLength;
  int callerBar;   // the caller's bar row
  int sysopLines;  // text lines of each window
  int callerLines;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitLayoutTest : public SplitScreenTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SplitLayoutTest, BarsAndWindowsForTheHeight) {
  const LayoutCase& c = GetParam();
  UseMode(c.mode);
  board.exitInfo.ScreenLength = c.screenLength;
  KeyScript keys(sim);
  keys.Sysop("sysop says");
  keys.Caller("caller says");
  RunSplit(keys);

  EXPECT_EQ(Row(1), "Sysop's Chat");
  EXPECT_EQ(Row(2), "sysop says");
  EXPECT_EQ(Row(c.callerBar), "Jane Caller");
  EXPECT_EQ(Row(c.callerBar + 1), "caller says");
  // The bars are black on grey across the screen, the text cyan.
  for (int column : {0, 40, 79}) {
    EXPECT_EQ(shown.video.At(column, 0).attribute, 112);
    EXPECT_EQ(shown.video.At(column, c.callerBar - 1).attribute, 112);
  }
  EXPECT_EQ(shown.video.At(0, 1).attribute, 3);
  EXPECT_EQ(shown.video.At(0, c.callerBar).attribute, 3);
  // The caller typed last: the cursor is behind the caller's text.
  EXPECT_EQ(CursorRow(), c.callerBar + 1);
  EXPECT_EQ(CursorColumn(), 12);
  CallerScreen caller;
  ExpectSameScreens(caller);
  EXPECT_EQ(caller.CursorRow() + 1, c.callerBar + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitLayoutTest,
    ::testing::Values(LayoutCase{"Ansi23Rows", CallerMode::Ansi, 24, 12, 10, 11},
                      LayoutCase{"Avatar23Rows", CallerMode::Avatar, 50, 12, 10, 11},
                      LayoutCase{"Ansi16Rows", CallerMode::Ansi, 16, 9, 7, 7},
                      LayoutCase{"Ansi12Rows", CallerMode::Ansi, 12, 7, 5, 5},
                      LayoutCase{"Ansi11Rows", CallerMode::Ansi, 11, 6, 4, 5},
                      LayoutCase{"Ansi4Rows", CallerMode::Ansi, 4, 3, 1, 1},
                      LayoutCase{"Avatar4Rows", CallerMode::Avatar, 4, 3, 1, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- scrolling: Enter on each window's last line ----

struct ScrollCase {
  const char* name;
  CallerMode mode;
  std::uint16_t screenLength;
  bool sysopSide;
  int linesTyped;                 // "L1" Enter ... "Ln" Enter
  std::vector<std::string> rows;  // the window's rows afterwards, from its first line
  int cursorRow;                  // 1-based screen row
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitScrollTest : public SplitScreenTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(SplitScrollTest, TheWindowMakesRoomBelowItsLastLine) {
  const ScrollCase& c = GetParam();
  UseMode(c.mode);
  board.exitInfo.ScreenLength = c.screenLength;
  KeyScript keys(sim);
  for (int n = 1; n <= c.linesTyped; ++n) {
    const std::string line = "L" + std::to_string(n) + "\r";
    if (c.sysopSide) {
      keys.Sysop(line);
    } else {
      keys.Caller(line);
    }
  }
  RunSplit(keys);
  const int rows = std::min<int>(23, c.screenLength);
  const int firstRow = c.sysopSide ? 2 : rows / 2 + 2;
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(Row(firstRow + static_cast<int>(i)), c.rows[i]) << "window line " << i;
  }
  EXPECT_EQ(CursorRow(), c.cursorRow);
  EXPECT_EQ(CursorColumn(), 1);
  CallerScreen caller;
  ExpectSameScreens(caller);
  EXPECT_EQ(caller.CursorRow() + 1, c.cursorRow);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitScrollTest,
    ::testing::Values(
        // ANSI jumps five lines: the top five go, the cursor stands below the finished line.
        ScrollCase{"AnsiSysopJumpsFive",
                   CallerMode::Ansi,
                   24,
                   true,
                   10,
                   {"L6", "L7", "L8", "L9", "L10", "", "", "", "", ""},
                   7},
        ScrollCase{"AnsiCallerJumpsFive",
                   CallerMode::Ansi,
                   24,
                   false,
                   11,
                   {"L6", "L7", "L8", "L9", "L10", "L11", "", "", "", "", ""},
                   19},
        ScrollCase{"AvatarSysopScrollsOne",
                   CallerMode::Avatar,
                   24,
                   true,
                   10,
                   {"L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", ""},
                   11},
        ScrollCase{"AvatarCallerScrollsOne",
                   CallerMode::Avatar,
                   24,
                   false,
                   12,
                   {"L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "L11", "L12", ""},
                   23},
        ScrollCase{"Ansi16RowsJumpsFive",
                   CallerMode::Ansi,
                   16,
                   true,
                   7,
                   {"L6", "L7", "", "", "", "", ""},
                   4},
        ScrollCase{
            "Ansi12RowsJumpsAWholeWindow", CallerMode::Ansi, 12, true, 5, {"", "", "", "", ""}, 2},
        // Below 12 rows a window holds fewer than five lines: ANSI scrolls one line.
        ScrollCase{
            "Ansi11RowsScrollsOne", CallerMode::Ansi, 11, true, 4, {"L2", "L3", "L4", ""}, 5},
        ScrollCase{"Ansi4RowsScrollsOne", CallerMode::Ansi, 4, false, 3, {""}, 4},
        ScrollCase{"Avatar4RowsScrollsOne", CallerMode::Avatar, 4, true, 2, {""}, 2}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- typing and word wrap, in both terminal modes ----

class SplitTypingTest : public SplitScreenTest, public ::testing::WithParamInterface<CallerMode> {
 protected:
  void SetUp() override { UseMode(GetParam()); }
};

TEST_P(SplitTypingTest, SeventyNineCharactersWithoutABlankBreakTheLine) {
  KeyScript keys(sim);
  const std::string word(79, 'w');
  keys.Sysop(word + "x");
  RunSplit(keys);
  EXPECT_EQ(Row(2), word);
  EXPECT_EQ(Row(3), "x");
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 2);
  CallerScreen caller;
  ExpectSameScreens(caller);
}

TEST_P(SplitTypingTest, TheLastWordMovesToTheNextLine) {
  KeyScript keys(sim);
  std::string words;
  for (int i = 0; i < 15; ++i) words += "word ";
  keys.Caller(words + "wraps");  // 'p' is the 79th character
  RunSplit(keys);
  EXPECT_EQ(Row(13), words.substr(0, words.size() - 1));
  EXPECT_EQ(Row(14), "wraps");
  EXPECT_EQ(CursorRow(), 14);
  EXPECT_EQ(CursorColumn(), 6);
  CallerScreen caller;
  ExpectSameScreens(caller);
  // The word was erased where it stood, one "\b \b" per letter.
  EXPECT_NE(shown.sent.find("\b \b\b \b\b \b\b \b"), std::string::npos);
}

TEST_P(SplitTypingTest, RightStopsAtColumn79AndACharacterThereWraps) {
  KeyScript keys(sim);
  for (int i = 0; i < 90; ++i) keys.SysopKey(kScanRight);
  Snapshot atRight;
  SnapshotAt(keys.Now() + 50, atRight);
  keys.Sysop("x");
  RunSplit(keys);
  EXPECT_EQ(atRight.video.CursorColumn() + 1, 79);
  // The x put there is a word of its own behind blanks: it moves to the next line.
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "x");
  CallerScreen caller;
  ExpectSameScreens(caller);
}

TEST_P(SplitTypingTest, EndOnAFullLineReplacesItsLastCharacter) {
  KeyScript keys(sim);
  const std::string full(79, 'f');
  keys.Sysop(full);  // the line breaks: the cursor goes to the next line
  keys.SysopKey(kScanUp).SysopKey(kScanEnd).Sysop("Z");
  RunSplit(keys);
  EXPECT_EQ(Row(2), std::string(78, 'f') + "Z");
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 1);
  CallerScreen caller;
  ExpectSameScreens(caller);
}

TEST_P(SplitTypingTest, EditingKeysKeepBothScreensTheSame) {
  KeyScript keys(sim);
  // Sysop: "helo", Left, Ins, "l" (insert) -> "hello"; Home, Del -> "ello"; End, Backspace ->
  // "ell"; Backspace at column 1 does nothing.
  keys.Sysop("helo").SysopKey(kScanLeft).SysopKey(kScanInsert).Sysop("l");
  keys.SysopKey(kScanHome).SysopKey(kScanDelete).SysopKey(kScanEnd).Sysop("\b");
  keys.SysopKey(kScanHome).Sysop("\b");
  // Caller: "abc", ESC [ D twice (Left), Ctrl-V (Ins), "XY" -> "aXYbc"; Ctrl-G is Del -> "aXYc".
  keys.Caller("abc").CallerAtOnce("\x1B[D").CallerAtOnce("\x1B[D").Caller("\x16XY\x07");
  RunSplit(keys);
  EXPECT_EQ(Row(1).substr(0, 12), "Sysop's Chat");
  EXPECT_EQ(Row(2), "ell");
  EXPECT_EQ(Row(13), "aXYc");
  // Both sides are in insert mode: each bar shows the marker in column 75.
  EXPECT_EQ(shown.video.At(74, 0).character, 'I');
  EXPECT_EQ(shown.video.At(74, 11).character, 'I');
  EXPECT_EQ(shown.video.At(74, 11).attribute, 112);
  CallerScreen caller;
  ExpectSameScreens(caller);
}

TEST_P(SplitTypingTest, InsertingIntoAFullLineWrapsItsLastWord) {
  KeyScript keys(sim);
  std::string words;
  for (int i = 0; i < 15; ++i) words += "word ";
  keys.Sysop(words + "end").SysopKey(kScanHome).SysopKey(kScanInsert);
  // Inserted in front, the letters push the line's last word out at column 79.
  keys.Sysop("ab");
  for (int i = 0; i < 76; ++i) keys.SysopKey(kScanRight);
  keys.Sysop("Q");
  RunSplit(keys);
  CallerScreen caller;
  ExpectSameScreens(caller);
}

INSTANTIATE_TEST_SUITE_P(Modes, SplitTypingTest,
                         ::testing::Values(CallerMode::Ansi, CallerMode::Avatar),
                         [](const auto& test) {
                           return test.param == CallerMode::Ansi ? "Ansi" : "Avatar";
                         });

// ---- who may end the chat, the arrows and the bell ----

TEST_F(SplitScreenTest, TheCallersCtrlSAndEscapeAreIgnored) {
  KeyScript keys(sim);
  keys.Caller("\x13").Caller("\x1B").Then([] {}).Then([] {}).Caller("still here");
  EXPECT_EQ(RunSplit(keys), ChatEnd::Ended);
  EXPECT_EQ(Row(13), "still here");
}

TEST_F(SplitScreenTest, TheSysopsCtrlSSwitchesAndEscapeEnds) {
  KeyScript keys(sim);
  keys.Sysop("\x13");
  EXPECT_EQ(RunSplit(keys, false), ChatEnd::Switch);
  // Both screens are cleared at the end.
  EXPECT_EQ(LocalRowText(after.video, 0), "");
  EXPECT_EQ(LocalRowText(after.video, 1), "");
}

TEST_F(SplitScreenTest, TheArrowsMoveTheCursorAndChangeTheTimeAgainAfterwards) {
  board.exitInfo.TimeLeftMinutes = 30;
  KeyScript keys(sim);
  keys.Sysop("top").SysopKey(kScanDown).SysopKey(kScanDown).Sysop("x").SysopKey(kScanUp);
  keys.Sysop("y");
  SnapshotAt(keys.Now() + 50, shown);
  keys.Sysop("\x1B");
  std::uint16_t minutesInChat = 0;
  std::uint16_t minutesAfter = 0;
  RunCall([&](HotkeysRig& d) {
    SplitScreenChat split({d.Keys, d.Out, d.Screen, d.Port, d.SysopKeyTable, d.Caller, d.Bbs,
                           d.Notices, d.platform.clock});
    split.Run();
    minutesInChat = d.Record().TimeLeftMinutes;
    sim.keyboard.Extended(kScanUp);
    while (!sim.keyboard.keys.empty()) d.Keys.InputPoll();
    minutesAfter = d.Record().TimeLeftMinutes;
  });
  EXPECT_EQ(Row(2), "top");
  EXPECT_EQ(Row(3), "    y");
  EXPECT_EQ(Row(4), "   x");
  EXPECT_EQ(minutesInChat, 30);
  EXPECT_EQ(minutesAfter, 31);
}

TEST_F(SplitScreenTest, TheBellReachesTheCallerOnly) {
  KeyScript keys(sim);
  keys.Sysop("\a");
  RunSplit(keys);
  EXPECT_NE(shown.sent.find('\a'), std::string::npos);
  EXPECT_EQ(Row(2), "");
}

// ---- the door's notices ----

// The inactivity warning in the chat (one opened with ALT-C counts the caller's idle minutes):
// it shows on the caller's bar on both screens, not inside a window, and 2 seconds later the
// bar is drawn again; the windows' text and the cursor stay what they were, both screens alike
// throughout, for an ANSI and an AVATAR caller.
class SplitNoticeTest : public SplitScreenTest, public ::testing::WithParamInterface<CallerMode> {
 protected:
  void SetUp() override { UseMode(GetParam()); }
};

TEST_P(SplitNoticeTest, TheInactivityWarningShowsOverTheCallersBarAndGoes) {
  const std::string warning = "You are about to be disconnected for inactivity!";
  KeyScript keys(sim);
  keys.Caller("hello").Sysop("hi");
  Snapshot during;
  Snapshot later;
  // Once the warning is out: the screens a second later and once it has gone, then the end.
  sim.clock.When([&] { return sim.line.sent.find(warning) != std::string::npos; },
                 [&] {
                   const std::uint64_t now = sim.clock.ElapsedMilliseconds();
                   SnapshotAt(now + 1000, during);
                   SnapshotAt(now + kNoticeMs + 500, later);
                   sim.clock.At(now + kNoticeMs + 1000, [&] { sim.keyboard.Type("\x1B"); });
                 });
  RunSplit(keys, false);
  ASSERT_FALSE(during.sent.empty()) << "no warning came";
  for (const auto& [when, snapshot, bar] :
       {std::tuple{"during the warning", &during, warning},
        std::tuple{"after it", &later, std::string("Jane Caller")}}) {
    SCOPED_TRACE(when);
    const VideoBuffer& video = snapshot->video;
    EXPECT_EQ(LocalRowText(video, 11), bar);
    EXPECT_EQ(LocalRowText(video, 12), "hello");
    EXPECT_EQ(LocalRowText(video, 1), "hi");
    EXPECT_EQ(LocalRowText(video, 13), "");
    EXPECT_EQ(video.CursorColumn() + 1, 3);
    EXPECT_EQ(video.CursorRow() + 1, 2);
    CallerScreen caller;
    Show(caller, snapshot->sent);
    EXPECT_EQ(ScreenMismatch(video, caller, 23), "");
    EXPECT_EQ(caller.CursorColumn(), video.CursorColumn());
    EXPECT_EQ(caller.CursorRow(), video.CursorRow());
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SplitNoticeTest,
                         ::testing::Values(CallerMode::Ansi, CallerMode::Avatar),
                         [](const auto& test) {
                           return test.param == CallerMode::Ansi ? "Ansi" : "Avatar";
                         });

// The caller's key is echoed before the door waits again: the echo is on the line at the very
// next wait, with no time gone by.
TEST_F(SplitScreenTest, ACallersKeyIsEchoedBeforeTheDoorIdles) {
  KeyScript keys(sim);
  std::string atNextWait;
  std::uint64_t typedAt = 0;
  std::uint64_t sawAt = 0;
  keys.Then([&] {
    sim.line.Type("k");
    typedAt = sim.clock.ElapsedMilliseconds();
    const std::uint64_t waits = sim.clock.Waits();
    sim.clock.When([this, waits] { return sim.clock.Waits() > waits; },
                   [&] {
                     atNextWait = sim.line.sent;
                     sawAt = sim.clock.ElapsedMilliseconds();
                   });
  });
  RunSplit(keys);
  ASSERT_FALSE(atNextWait.empty());
  EXPECT_EQ(atNextWait.back(), 'k');
  EXPECT_EQ(sawAt, typedAt);
}

}  // namespace
}  // namespace nimb::test
