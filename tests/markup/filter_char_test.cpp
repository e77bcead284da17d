// The markup filter byte by byte: backtick codes shown as text or carried out on both sides,
// the board's control characters, the options that switch either language off, and which bytes
// the output device must hand over one by one.
#include <gtest/gtest.h>

#include <string>

#include "harness/call_rig.h"
#include "markup/filter_char.h"
#include "support/text.h"

namespace nimb::test {
namespace {

// What the filter gives for a text fed byte by byte.
std::string Filter(CallRig& d, std::string_view bytes) {
  // One byte may give no text, while a code is being collected, or several characters at once,
  // when a code ends in data or turns out to be plain text. Joining the pieces hides where they
  // were released.
  std::string shown;
  for (char c : bytes) shown += d.Markup.FilterChar(static_cast<std::uint8_t>(c));
  return shown;
}

// A known start: grey on black on both sides, the cursor at a place, nothing sent yet.
void StartAt(CallRig& t, CallRig& d, int column, int row, std::uint8_t attr = 0x07) {
  // Columns and rows count from 1 here. The move comes first because it may itself send cursor
  // codes; the sent bytes are cleared last, or every exact comparison after this would include
  // them.
  d.Screen.MoveCursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
  // Setting both values directly makes the two sides agree without a colour code being sent.
  d.Console.TextAttr = d.Terminal.SentAttr = attr;
  t.Sent();
  t.sim.line.sent.clear();
}

// The input is a C string, so a case cannot contain a zero byte: the text would end there.
struct TextCase {
  const char* name;
  const char* input;
  const char* shown;
  bool collecting;  // a code still open at the end
};

class FilterCharTextTest : public ::testing::TestWithParam<TextCase> {};

// The filter only returns the text and does not write it, so the cursor must still be in column 1
// even for plain words. A cursor or colour that moved shows that a rejected code was carried out
// as well.
TEST_P(FilterCharTextTest, ShowsWhatIsNotACode) {
  const auto& c = GetParam();
  CallRig t(CallerMode::Ansi);
  t.RunCall([&](CallRig& d) {
    StartAt(t, d, 1, 5);
    EXPECT_EQ(Filter(d, c.input), c.shown);
    EXPECT_EQ(d.Markup.Collecting(), c.collecting);
    EXPECT_EQ(d.Console.WhereX(), 1) << "a code that is shown must not act";
    EXPECT_EQ(d.Console.TextAttr, 0x07);
  });
}

// A code may be ten characters long, counting the backtick and the colon. `x12345678: has eleven
// and comes back as text. A second backtick inside a code does not start a new one: the whole of
// `x1`x2: is shown. A code still open at the end gives nothing yet, so a lone backtick is held
// back and not shown. The literal with \x1A is split because b is a hex digit.
INSTANTIATE_TEST_SUITE_P(
    FilterCharText, FilterCharTextTest,
    ::testing::Values(TextCase{"PlainText", "Hello, world", "Hello, world", false},
                      TextCase{"TwoGravesShowOne", "a``b", "a`b", false},
                      TextCase{"GraveAndSpace", "` x", "` x", false},
                      TextCase{"LetterThatIsNoCode", "`z:", "`z:", false},
                      TextCase{"DigitInsteadOfLetter", "`5:", "`5:", false},
                      TextCase{"ColonInsteadOfLetter", "`:", "`:", false},
                      TextCase{"LetterAfterTheNumber", "`a1b:", "`a1b:", false},
                      TextCase{"GraveInsideACode", "`x1`x2:", "`x1`x2:", false},
                      TextCase{"ElevenCharacters", "`x12345678:", "`x12345678:", false},
                      TextCase{"LongerStill", "`g12345,67890:", "`g12345,67890:", false},
                      TextCase{"CodeBetweenWords", "ab`h:`l:cd", "abcd", false},
                      TextCase{"CentreIsConsumed", "`C:middle", "middle", false},
                      TextCase{"LoneGraveWaits", "text`", "text", true},
                      TextCase{"OpenCode", "`x-", "", true},
                      TextCase{"EndOfFileSwallowed",
                               "a\x1A"
                               "b",
                               "ab", false}),
    [](const auto& param) { return std::string(param.param.name); });

// Position and colour are those of the local screen after the code, and wantSent is the exact
// bytes for the caller, so a case fails if either side is left behind.
struct EffectCase {
  const char* name;
  CallerMode mode;
  int column, row;  // where the cursor starts
  const char* input;
  int wantColumn, wantRow;
  std::uint8_t wantAttr;
  const char* wantSent;
};

class FilterCharEffectTest : public ::testing::TestWithParam<EffectCase> {};

// The empty result proves that the code was consumed. The local side is checked inside the call,
// the sent bytes once it has ended.
TEST_P(FilterCharEffectTest, ActsOnBothSides) {
  const auto& c = GetParam();
  CallRig t(c.mode);
  t.RunCall([&](CallRig& d) {
    StartAt(t, d, c.column, c.row);
    EXPECT_EQ(Filter(d, c.input), "");
    EXPECT_FALSE(d.Markup.Collecting());
    EXPECT_EQ(d.Console.WhereX(), c.wantColumn);
    EXPECT_EQ(d.Console.WhereY(), c.wantRow);
    EXPECT_EQ(d.Console.TextAttr, c.wantAttr);
  });
  EXPECT_EQ(t.sim.line.sent, c.wantSent);
}

constexpr auto A = CallerMode::Ansi;

// A signed number is relative and one without a sign absolute, and the result is held within the
// screen. From column 5, `x-100: stops at column 1, so only four steps back are sent; from column
// 3, `x1234567: stops at 80, which is 77 steps. Attributes keep their low byte: 368 - 256 is 112,
// or 0x70. A foreground above 15 blinks: 20 is 16 + 4 and gives 0x84. For an Avatar caller a
// repeat is three bytes: the command, the character and the count.
INSTANTIATE_TEST_SUITE_P(
    FilterCharEffects, FilterCharEffectTest,
    ::testing::Values(
        // Cursor codes.
        EffectCase{"ColumnBackPastTheEdge", A, 5, 10, "`x-100:", 1, 10, 0x07, "\x1B[4D"},
        EffectCase{"ColumnBackOne", A, 5, 10, "`x-1:", 4, 10, 0x07, "\x1B[1D"},
        EffectCase{"ColumnAbsolute", A, 3, 10, "`X20:", 20, 10, 0x07, "\x1B[17C"},
        EffectCase{"ColumnZeroIsOne", A, 3, 10, "`x0:", 1, 10, 0x07, "\x1B[2D"},
        EffectCase{"TenCharactersStillAct", A, 3, 10, "`x1234567:", 80, 10, 0x07, "\x1B[77C"},
        EffectCase{"RowDownOne", A, 5, 10, "`y+1:", 5, 11, 0x07, "\x1B[1B"},
        EffectCase{"RowAbsolute", A, 3, 10, "`y4:", 3, 4, 0x07, "\x1B[6A"},
        EffectCase{"RowUpPastTheTop", A, 3, 10, "`y-30:", 3, 1, 0x07, "\x1B[9A"},
        EffectCase{"JumpRelative", A, 3, 10, "`g-5,+0:", 1, 10, 0x07, "\x1B[2D"},
        EffectCase{"JumpAbsolute", A, 3, 10, "`G1,2:", 1, 2, 0x07, "\x1B[2H"},
        EffectCase{"JumpMixed", A, 3, 10, "`g+2,5:", 5, 5, 0x07, "\x1B[5;5H"},
        EffectCase{"JumpWithoutComma", A, 3, 10, "`g5:", 3, 10, 0x07, ""},
        // Colour codes.
        EffectCase{"AttributeAnsi", A, 1, 1, "`a112:", 1, 1, 0x70, "\x1B[30;47m"},
        EffectCase{"AttributeLowByte", A, 1, 1, "`a368:", 1, 1, 0x70, "\x1B[30;47m"},
        EffectCase{"AttributeAvatar", CallerMode::Avatar, 1, 1, "`A112:", 1, 1, 0x70,
                   "\x16\x01\x70"},
        EffectCase{"AttributeIgnoredForPlain", CallerMode::Plain, 1, 1, "`a112:", 1, 1, 0x07, ""},
        EffectCase{"ForegroundPlainIsLocal", CallerMode::Plain, 1, 1, "`f15:", 1, 1, 0x0F, ""},
        EffectCase{"Foreground", A, 1, 1, "`F14:", 1, 1, 0x0E, "\x1B[1;33m"},
        EffectCase{"ForegroundWithBlink", A, 1, 1, "`f20:", 1, 1, 0x84, "\x1B[5;31m"},
        EffectCase{"Background", A, 1, 1, "`b1:", 1, 1, 0x17, "\x1B[44m"},
        EffectCase{"BrightThenDim", A, 1, 1, "`h:`L:", 1, 1, 0x07, "\x1B[1m\x1B[0m"},
        // Screen codes.
        EffectCase{"ClearToEndOfLine", A, 7, 3, "`e:", 7, 3, 0x07, "\x1B[K"},
        EffectCase{"ClearWithANumber", A, 7, 3, "`s12:", 1, 1, 0x03,
                   ":\b \b\x1B[0;36m\x1B[2J\x1B[H"},
        EffectCase{"RepeatAnsi", A, 3, 10, "`d196,3:", 6, 10, 0x07, "\xC4\xC4\xC4"},
        EffectCase{"RepeatAvatar", CallerMode::Avatar, 3, 10, "`D196,3:", 6, 10, 0x07,
                   "\x19\xC4\x03"},
        EffectCase{"RepeatWithoutComma", A, 3, 10, "`d196:", 3, 10, 0x07, ""}),
    [](const auto& param) { return std::string(param.param.name); });

// The fixture is the rig itself, which is why the tests pass *this to StartAt as the owner of the
// line.
class FilterCharTest : public ::testing::Test, public CallRig {};

TEST_F(FilterCharTest, RepeatShowsOnTheLocalScreen) {
  RunCall([&](CallRig& d) {
    StartAt(*this, d, 3, 10);
    Filter(d, "`d196,3:");
    // Cells count from 0 while the cursor counts from 1: three characters from column 3, row 10
    // fill cells 2 to 4 of row 9.
    for (int column = 2; column <= 4; ++column) {
      EXPECT_EQ(d.Video.At(column, 9).character, 0xC4) << column;
    }
    // The cell after the run must stay blank, which catches a repeat that draws one too many.
    EXPECT_EQ(d.Video.At(5, 9).character, ' ');
  });
}

TEST_F(FilterCharTest, ACodeSplitOverWritesStillActs) {
  RunCall([&](CallRig& d) {
    StartAt(*this, d, 1, 1);
    // The collected part is kept in the filter between calls, not in the text passed in. Nothing
    // may act before the colon: `a1 followed by 12: must set 112, not 1.
    EXPECT_EQ(Filter(d, "`a1"), "");
    EXPECT_TRUE(d.Markup.Collecting());
    EXPECT_EQ(d.Console.TextAttr, 0x07);
    EXPECT_EQ(Filter(d, "12:x"), "x");
    EXPECT_EQ(d.Console.TextAttr, 112);
  });
}

TEST_F(FilterCharTest, ControlCodesOffLeavesControlBytesAsText) {
  RunCall([&](CallRig& d) {
    StartAt(*this, d, 1, 1);
    d.Options.ControlCodesOn = false;
    // Each code letter A is a hex digit, so the literals are split to keep it out of the escape
    // before it.
    EXPECT_EQ(Filter(d,
                     "\x0B"
                     "A\x06"
                     "A\x07\x0C\x1A|"),
              "\x0B"
              "A\x06"
              "A\x07\x0C\x1A|");
    EXPECT_FALSE(d.Markup.Collecting());
    EXPECT_EQ(Filter(d, "`a112:"), "");
    EXPECT_EQ(d.Console.TextAttr, 112) << "backtick codes still work";
  });
  // Only the colour code was sent, so the bell and the form feed had no effect of their own on the
  // line.
  EXPECT_EQ(sim.line.sent, "\x1B[30;47m");
}

TEST_F(FilterCharTest, BacktickCodesOffLeavesThemAsText) {
  RunCall([&](CallRig& d) {
    StartAt(*this, d, 1, 1);
    d.Options.BacktickCodesOn = false;
    d.Caller.NodeNumber = 3;
    // With backtick codes off even the doubled backtick stays two characters, while the Ctrl-K
    // code beside it still shows the node number.
    EXPECT_EQ(Filter(d, "`a112:``\x0BW"), "`a112:``03");
    EXPECT_EQ(d.Console.TextAttr, 0x07);
  });
}

// Every byte the filter treats on its own, under each setting of the two options.
TEST_F(FilterCharTest, SpecialBytesFollowTheOptions) {
  // The eight control bytes with a meaning of their own. Byte 0 is not among them, and a zero in
  // this literal would cut the list short.
  const std::string control = "\x01\x06\x07\x0B\x0C\x17\x18\x1A";
  RunCall([&](CallRig& d) {
    for (const bool backticks : {false, true}) {
      for (const bool controls : {false, true}) {
        d.Options.BacktickCodesOn = backticks;
        d.Options.ControlCodesOn = controls;
        for (int byte = 0; byte < 256; ++byte) {
          // The cast matters for bytes from 128 up, which are negative where char is signed; find
          // compares chars.
          const bool isControl = control.find(static_cast<char>(byte)) != std::string::npos;
          const bool want = (byte == '`' && backticks) || (isControl && controls);
          EXPECT_EQ(d.Markup.Special(static_cast<std::uint8_t>(byte)), want)
              << "byte " << byte << " backticks " << backticks << " controls " << controls;
        }
      }
    }
  });
}

// The rest must not be empty, because the test splits off its last byte and size() - 1 would wrap
// round.
struct OpenCodeCase {
  const char* name;
  const char* opener;  // opens the code
  const char* rest;    // completes it; only its last byte closes it
};

class FilterCharCollectingTest : public ::testing::TestWithParam<OpenCodeCase> {};

TEST_P(FilterCharCollectingTest, CollectsUntilTheCodeEnds) {
  const auto& c = GetParam();
  CallRig t(CallerMode::Ansi);
  // Must be set before the call for the Ctrl-X case: when commands are not allowed, Ctrl-X opens
  // nothing and the first check after the opener would fail.
  t.board.config.TextCommandsAllowed = 1;
  t.RunCall([&](CallRig& d) {
    EXPECT_FALSE(d.Markup.Collecting());
    Filter(d, c.opener);
    EXPECT_TRUE(d.Markup.Collecting());
    const std::string_view rest = c.rest;
    // Everything but the last byte. Where the rest is a single character this feeds nothing, and
    // the check after it repeats the one before.
    Filter(d, rest.substr(0, rest.size() - 1));
    EXPECT_TRUE(d.Markup.Collecting());
    Filter(d, rest.substr(rest.size() - 1));
    EXPECT_FALSE(d.Markup.Collecting());
  });
}

// One case for each way a code can end: a colon, a single character, a fixed count of two or three
// digits, or a bar. For the hex colour the filter must still be collecting after the 1 and be done
// after the E.
INSTANTIATE_TEST_SUITE_P(FilterCharCollecting, FilterCharCollectingTest,
                         ::testing::Values(OpenCodeCase{"Backtick", "`", "x-1:"},
                                           OpenCodeCase{"CallerData", "\x06", "A"},
                                           OpenCodeCase{"SystemData", "\x0B", "A"},
                                           OpenCodeCase{"HexColour", "\x0B[", "1E"},
                                           OpenCodeCase{"TextNumber", "\x0B]", "065"},
                                           OpenCodeCase{"FileName", "\x0B!", "NOSUCH|"},
                                           OpenCodeCase{"Command", "\x18", "echo hi|"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(FilterCharTest, CommandIsSwallowedWithoutEffect) {
  board.config.TextCommandsAllowed = 1;
  RunCall([&](CallRig& d) {
    StartAt(*this, d, 1, 1);
    // The cell under the cursor is compared before and after, so a command echoed on the local
    // screen would be noticed.
    const auto before = d.Video.At(0, 0);
    EXPECT_EQ(Filter(d,
                     "\x18"
                     "echo hi|after"),
              "after");
    EXPECT_EQ(d.Video.At(0, 0), before);
  });
  EXPECT_EQ(sim.line.sent, "");
}

// The rig's own settings do not allow commands. Then only the Ctrl-X byte disappears, and the text
// after it is shown up to and including the bar that would have closed the command.
TEST_F(FilterCharTest, CommandCodeNotAllowedShowsTheText) {
  RunCall([&](CallRig& d) {
    EXPECT_EQ(Filter(d,
                     "\x18"
                     "echo hi|"),
              "echo hi|");
    EXPECT_FALSE(d.Markup.Collecting());
  });
}

TEST_F(FilterCharTest, BellGoesToTheCallerOnly) {
  RunCall([&](CallRig& d) {
    StartAt(*this, d, 4, 2);
    // Cursor column 4, row 2 is cell (3, 1). A bell drawn as a character would change this cell
    // and move the cursor on.
    const auto cell = d.Video.At(3, 1);
    EXPECT_EQ(Filter(d, "\x07"), "");
    EXPECT_EQ(d.Video.At(3, 1), cell);
    EXPECT_EQ(d.Console.WhereX(), 4);
  });
  EXPECT_EQ(sim.line.sent, "\x07");
}

TEST_F(FilterCharTest, FormFeedClearsTheScreen) {
  RunCall([&](CallRig& d) {
    // Puts text in the first cell, since a screen that was blank from the start would pass the
    // check below without being cleared. The cursor is then moved away so that its return to 1, 1
    // is a real move.
    d.Out.Write("something");
    StartAt(*this, d, 4, 2);
    EXPECT_EQ(Filter(d, "\x0C"), "");
    EXPECT_EQ(d.Video.At(0, 0).character, ' ');
    EXPECT_EQ(d.Console.WhereX(), 1);
    EXPECT_EQ(d.Console.WhereY(), 1);
  });
  EXPECT_NE(sim.line.sent.find("\x1B[2J"), std::string::npos) << sim.line.sent;
}

TEST_F(FilterCharTest, CtrlAWaitsForEnter) {
  // Typed before the call starts, so the wait finds its keys at once. Enter is consumed along with
  // a and b, which leaves z as the next key.
  sim.line.Type("ab\rz");
  RunCall([&](CallRig& d) {
    EXPECT_EQ(Filter(d, "\x01"), "");
    EXPECT_EQ(d.Keys.ReadKey(), 'z') << "the keys up to Enter are read";
  });
}

TEST_F(FilterCharTest, CtrlWPausesASecond) {
  RunCall([&](CallRig& d) {
    const std::uint64_t before = sim.clock.ElapsedMilliseconds();
    EXPECT_EQ(Filter(d, "\x17"), "");
    const std::uint64_t waited = sim.clock.ElapsedMilliseconds() - before;
    // Measured on the simulated clock. The bounds leave some room around a second, as the wait
    // need not end on the exact millisecond.
    EXPECT_GE(waited, 980u);
    EXPECT_LT(waited, 1100u);
  });
}

struct FlagsCase {
  std::uint8_t flags;
  const char* text;
};

class FlagsTextTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(FlagsTextTest, BitZeroFirst) {
  EXPECT_EQ(FlagsText(GetParam().flags), GetParam().text);
}

// 0x81 reads the same from both ends and could not reveal a reversed order. 0x05 can: bits 0 and 2
// give X-X-----, and 0xFE, with only bit 0 clear, must have its dash on the left.
INSTANTIATE_TEST_SUITE_P(FlagsText, FlagsTextTest,
                         ::testing::Values(FlagsCase{0x00, "--------"}, FlagsCase{0x81, "X------X"},
                                           FlagsCase{0x05, "X-X-----"},
                                           FlagsCase{0xFE, "-XXXXXXX"}));

}  // namespace
}  // namespace nimb::test
