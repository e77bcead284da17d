// The local interpreters as scripts: bytes written through the filter chain of the output device,
// then the bytes the caller receives and what the local screen shows.
#include "terminal/local_emulation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"

namespace nimb {
namespace {

using namespace std::string_view_literals;

// The StatusLineMode value under which the two bottom rows belong to the status line. It is zero,
// so it must not be read as "off".
constexpr std::uint8_t kStatusLineShown = 0;

// A screen position counted from 1, as the codes in the scripts count it; the video buffer counts
// from 0.
struct Position {
  int column;
  int row;
};

// Row `row` (1-based) reads `text`, blanks after it.
struct RowIs {
  // A text with trailing blanks can't match, because Row() cuts them off; an empty text means the
  // whole row is blank.
  int row;
  std::string_view text;
};

// The cells from (column, row) hold `text`, each in `attr` unless it is -1.
struct CellsAre {
  // Unlike RowIs this compares trailing blanks too, so it can show that a cell was cleared and in
  // which colour.
  int column;
  int row;
  std::string_view text;
  int attr = -1;
};

// One run of the interpreters: the state before, the bytes written and what must hold after. The
// tables name the fields they set, and C++ wants those names in the order of declaration here, so
// a new field goes where the scripts can keep that order.
struct Script {
  const char* name = "";
  // Before the input: the colours, and a status line on rows 24-25 (window rows 1-23).
  std::uint8_t textAttr = 0x07;
  // The attribute held in TerminalState, apart from the console's TextAttr. Scripts give the two
  // different values to show which one a code reads.
  std::uint8_t sentAttr = 0x07;
  bool statusLine = false;
  // A view, so that an input may hold zero bytes. Such a script needs the sv suffix on its
  // literal; without it the length would be taken up to the first zero and the rest of the input
  // lost.
  std::string_view input;
  // What the caller receives; none means exactly the input.
  std::optional<std::string_view> toCaller = std::nullopt;
  // Rows and cells that are not listed are not checked, so a script names the neighbours that must
  // stay untouched as well as those that change.
  std::vector<RowIs> rows = {};
  std::vector<CellsAre> cells = {};
  // Checked in each script, including those that leave it out: these expect the cursor in the top
  // left corner.
  Position cursor = {1, 1};
  // -1 leaves the attribute unchecked. It can't be 0, because 0x00 is a real result: the Concealed
  // script expects it.
  int expectTextAttr = -1;
  int expectSentAttr = -1;
  // Three states: no value skips the check, while true and false are both expectations.
  std::optional<bool> insertMode = std::nullopt;
};

// Holds the filter and the ANSI interpreter over one console and one TerminalState, so a code
// handled by the first shows in what the second prints: the filter's insert mode shifts the row
// when AnsiLocal writes a letter.
class LocalEmulation : public ::testing::Test {
 protected:
  // The output device's path for each byte: AvatarFilter, then the text it passes on goes to
  // the caller and to AnsiLocal; a pattern repeat is written again through the same path.
  void Write(std::string_view bytes, int depth = 0) {
    // A repeated pattern may itself hold codes, so the rewrite could start another repeat. Depths
    // 0 to 3 are allowed; beyond that the test fails instead of recursing on. The assertion leaves
    // just the current call, and the outer loops carry on with their remaining bytes.
    ASSERT_LT(depth, 4) << "pattern repeats nested too deep";
    for (char c : bytes) {
      std::string rewrite;
      // One byte gives one of three results: nothing while a code is being collected; a finished
      // code, which Feed itself appends to toCaller_; or text that comes back in passed. A
      // finished pattern repeat fills rewrite instead and sends nothing of its own.
      const ShortStr passed = avatar_.Feed(static_cast<std::uint8_t>(c), toCaller_, rewrite);
      // Text has to be added for the caller here, since the filter returns it without sending it.
      // Done byte by byte, this keeps text and codes in the order they were written.
      toCaller_ += passed.view();
      ansi_.Feed(passed.view());
      // The rewrite runs before the next input byte, so the repeated text stands ahead of whatever
      // follows the code. For ^V^Y with the pattern "ab" and a count of 3 the caller gets "ababab"
      // and never the code.
      if (!rewrite.empty()) Write(rewrite, depth + 1);
    }
  }

  void ShowStatusLine() {
    // The mode comes first because LastRow() on the next line is read from the same state; set
    // afterwards, the window could be sized for a screen without the status line.
    state_.StatusLineMode = kStatusLineShown;
    console_.SetWindow(1, 1, kScreenColumns, state_.LastRow());
    // Rows 24 and 25 lie below the window, so the text is put straight into the video buffer. That
    // leaves the cursor and the colours as the script set them, and a scroll or fill that runs too
    // far will damage these words.
    Put(1, 24, "STATUS");
    Put(1, 25, "LINE");
  }

  void Put(int column, int row, std::string_view text) {
    // Only the character of the cell changes, not its attribute. The column moves on with each
    // letter and does not wrap, so the text has to fit on the row.
    for (char c : text) video_.At(column++ - 1, row - 1).character = static_cast<std::uint8_t>(c);
  }

  // Reads the characters of a whole row, counted from 1, without the blanks at its end; blanks at
  // the start stay, as in " 1111".
  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(video_.At(column, row - 1).character);
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps round to 0, so the result is
    // an empty string without a special case.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Reads exactly length cells and cuts nothing off. The caller must keep column and length within
  // the row, as in the checks at column 80, which read a single cell.
  std::string Chars(int column, int row, std::size_t length) const {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>(video_.At(column - 1 + static_cast<int>(i), row - 1).character);
    }
    return text;
  }

  // Taken from the video buffer and not from the console, so it is the position on the screen
  // whatever window is set; 1 is added to leave the buffer's count from 0.
  Position Cursor() const { return {video_.CursorColumn() + 1, video_.CursorRow() + 1}; }

  // The members below hold references to those above them: the console to the video buffer and the
  // screen, the filter and the interpreter to the console and the state. The order of declaration
  // is therefore the order in which they must be built.
  VideoBuffer video_;
  HeadlessScreen screen_;
  ConsoleEmulator console_{video_, screen_};
  TerminalState state_;
  AvatarFilter avatar_{console_, state_};
  AnsiLocal ansi_{console_, state_};
  std::string toCaller_;
};

class LocalEmulationScript : public LocalEmulation, public ::testing::WithParamInterface<Script> {};

// Sets the state before, writes the input, then compares. The checks are EXPECTs, so one wrong
// script reports all of its differences in a single run.
TEST_P(LocalEmulationScript, Runs) {
  const Script& s = GetParam();
  console_.TextAttr = s.textAttr;
  state_.SentAttr = s.sentAttr;
  if (s.statusLine) ShowStatusLine();
  // Remembered after the status line has set its window, so the value to come back to is 23 in
  // those scripts and not the full screen. Scrolls and line inserts may narrow the window for a
  // while but have to restore it.
  const int windowBottom = console_.WindowBottom();

  Write(s.input);

  // Without toCaller the caller must get the input byte for byte, so most scripts also prove that
  // showing a code locally does not change what is sent.
  EXPECT_EQ(toCaller_, s.toCaller.value_or(s.input));
  for (const RowIs& r : s.rows) EXPECT_EQ(Row(r.row), r.text) << "row " << r.row;
  for (const CellsAre& c : s.cells) {
    EXPECT_EQ(Chars(c.column, c.row, c.text.size()), c.text) << "at " << c.column << "," << c.row;
    // The attribute test sits in the loop condition, so with -1 the loop body never runs and only
    // the characters count.
    for (std::size_t i = 0; c.attr >= 0 && i < c.text.size(); ++i) {
      EXPECT_EQ(video_.At(c.column - 1 + static_cast<int>(i), c.row - 1).attribute, c.attr)
          << "attribute at " << c.column + static_cast<int>(i) << "," << c.row;
    }
  }
  EXPECT_EQ(Cursor().column, s.cursor.column);
  EXPECT_EQ(Cursor().row, s.cursor.row);
  if (s.expectTextAttr >= 0) {
    EXPECT_EQ(console_.TextAttr, s.expectTextAttr);
  }
  if (s.expectSentAttr >= 0) {
    EXPECT_EQ(state_.SentAttr, s.expectSentAttr);
  }
  if (s.insertMode) {
    EXPECT_EQ(state_.AvatarInsertMode, *s.insertMode);
  }
  EXPECT_EQ(console_.WindowBottom(), windowBottom) << "the window must stay as it was";
  // A script must end between sequences. If one were still open, bytes of the input would be
  // waiting in the filter or the interpreter and the checks above would have judged half a result.
  EXPECT_FALSE(avatar_.Collecting());
  EXPECT_FALSE(ansi_.InEscape());
}

// The name becomes part of the test's name, so it has to be unique within its table and made of
// letters, digits and underscores.
std::string ScriptName(const ::testing::TestParamInfo<Script>& info) {
  return info.param.name;
}

// Four numbered rows; the cursor ends at (6, 4).
#define FOUR_ROWS "11111\r\n22222\r\n33333\r\n44444"

// Goto takes the row before the column: 0C 28 is row 12, column 40. A scroll takes the line count,
// then top, left, bottom and right: 01 02 02 03 04 moves rows 2 to 3, columns 2 to 4, by one, so
// row 2 becomes "23332" and row 3 "3   3". A count of 0, or one above the height, clears the area.
// Zero corners count as 1, and corners past the window are cut to its edge. Literals are split
// where a letter after a hex escape would otherwise be read as another hex digit.
const Script kAvatarScripts[] = {
    {.name = "FormFeedSendsCyanFirstAndClears",
     .textAttr = 0x1E,
     .sentAttr = 0x1E,
     .input = "AB\x16\x09\x0C",
     .toCaller = "AB\x16\x09\x16\x01\x03\x0C",
     .rows = {{1, ""}},
     .cells = {{1, 1, "  ", 0x03}},
     .cursor = {1, 1},
     .expectTextAttr = 0x03,
     .expectSentAttr = 0x03,
     .insertMode = false},
    {.name = "RepeatChar", .input = "\x19*\x05", .rows = {{1, "*****"}}, .cursor = {6, 1}},
    {.name = "RepeatCharZeroTimes",
     .input = "\x19*\x00"
              "A"sv,
     .rows = {{1, "A"}},
     .cursor = {2, 1}},
    {.name = "RepeatCharEndsInsertMode",
     .input = "abcd\x16\x08\x01\x01\x16\x09\x19*\x02"
              "x",
     .rows = {{1, "**xd"}},
     .cursor = {4, 1},
     .insertMode = false},
    {.name = "AttributeDropsBlinkBit",
     .input = "\x16\x01\x9E"
              "x",
     .cells = {{1, 1, "x", 0x1E}},
     .cursor = {2, 1},
     .expectTextAttr = 0x1E,
     .expectSentAttr = 0x1E},
    {.name = "BlinkOn",
     .textAttr = 0x1E,
     .sentAttr = 0x1E,
     .input = "\x16\x02x",
     .cells = {{1, 1, "x", 0x9E}},
     .cursor = {2, 1},
     .expectTextAttr = 0x9E,
     .expectSentAttr = 0x9E},
    {.name = "CursorUp", .input = "\x16\x08\x05\x0A\x16\x03", .cursor = {10, 4}},
    {.name = "CursorDown", .input = "\x16\x08\x05\x0A\x16\x04", .cursor = {10, 6}},
    {.name = "CursorLeft", .input = "\x16\x08\x05\x0A\x16\x05", .cursor = {9, 5}},
    {.name = "CursorRight", .input = "\x16\x08\x05\x0A\x16\x06", .cursor = {11, 5}},
    {.name = "CursorUpAtTopStays", .input = "\x16\x03", .cursor = {1, 1}},
    {.name = "CursorLeftAtColumnOneStays", .input = "\x16\x05", .cursor = {1, 1}},
    {.name = "CursorRightAtColumn80Stays", .input = "\x16\x08\x01\x50\x16\x06", .cursor = {80, 1}},
    {.name = "CursorDownAtRow25Stays", .input = "\x16\x08\x19\x01\x16\x04", .cursor = {1, 25}},
    {.name = "CursorDownStopsAboveStatusLine",
     .statusLine = true,
     .input = "\x16\x08\x17\x01\x16\x04",
     .cursor = {1, 23}},
    {.name = "GotoRowColumn", .input = "\x16\x08\x0C\x28", .cursor = {40, 12}},
    {.name = "GotoZeroIsIgnored", .input = "ab\x16\x08\x00\x05"sv, .cursor = {3, 1}},
    {.name = "ClearToEndOfLine",
     .textAttr = 0x1E,
     .input = "ABCDE\x16\x08\x01\x03\x16\x07",
     .rows = {{1, "AB"}},
     .cells = {{3, 1, "   ", 0x1E}, {80, 1, " ", 0x1E}},
     .cursor = {3, 1}},
    {.name = "InsertModeOn", .input = "\x16\x09", .cursor = {1, 1}, .insertMode = true},
    {.name = "OtherCommandEndsInsertMode",
     .input = "\x16\x09\x16\x06",
     .cursor = {2, 1},
     .insertMode = false},
    {.name = "ScrollAreaUp",
     .input = FOUR_ROWS "\x16\x0A\x01\x02\x02\x03\x04",
     .rows = {{1, "11111"}, {2, "23332"}, {3, "3   3"}, {4, "44444"}},
     .cursor = {6, 4}},
    {.name = "ScrollAreaDown",
     .input = FOUR_ROWS "\x16\x0B\x01\x02\x02\x03\x04",
     .rows = {{1, "11111"}, {2, "2   2"}, {3, "32223"}, {4, "44444"}},
     .cursor = {6, 4}},
    {.name = "ScrollAreaByZeroClearsIt",
     .input = FOUR_ROWS "\x16\x0A\x00\x02\x02\x03\x04"sv,
     .rows = {{1, "11111"}, {2, "2   2"}, {3, "3   3"}, {4, "44444"}},
     .cursor = {6, 4}},
    {.name = "ScrollAreaByMoreThanItsHeight",
     .input = FOUR_ROWS "\x16\x0B\xC8\x02\x02\x03\x04",
     .rows = {{1, "11111"}, {2, "2   2"}, {3, "3   3"}, {4, "44444"}},
     .cursor = {6, 4}},
    {.name = "ScrollAreaZeroCornersBecomeOne",
     .input = FOUR_ROWS "\x16\x0A\x01\x00\x00\x00\x00"sv,
     .rows = {{1, " 1111"}, {2, "22222"}},
     .cursor = {6, 4}},
    {.name = "ScrollAreaToRow25",
     .input = "\x16\x08\x19\x01"
              "end\x16\x0A\x01\x01\x01\x19\x50",
     .rows = {{24, "end"}, {25, ""}},
     .cursor = {4, 25}},
    {.name = "ScrollAreaUpStopsAboveStatusLine",
     .statusLine = true,
     .input = "\x16\x08\x17\x01last\x16\x08\x16\x01prev\x16\x0A\x01\x01\x01\x19\xFF",
     .rows = {{21, "prev"}, {22, "last"}, {23, ""}, {24, "STATUS"}, {25, "LINE"}},
     .cursor = {5, 22}},
    {.name = "ScrollAreaDownStopsAboveStatusLine",
     .statusLine = true,
     .input = "\x16\x08\x17\x01last\x16\x08\x16\x01prev\x16\x0B\x01\x01\x01\x19\xFF",
     .rows = {{1, ""}, {22, ""}, {23, "prev"}, {24, "STATUS"}, {25, "LINE"}},
     .cursor = {5, 22}},
    {.name = "ScrollAreaRowsPastStatusLineMeanRow23",
     .statusLine = true,
     .input = "\x16\x08\x16\x01prev\x16\x08\x17\x01last\x16\x0B\x01\x19\x01\x19\x50",
     .rows = {{22, "prev"}, {23, ""}, {24, "STATUS"}},
     .cursor = {5, 23}},
    {.name = "ScrollAreaWithCrossedCornersChangesNothing",
     .input = FOUR_ROWS "\x16\x0A\x01\x03\x01\x02\x50",
     .rows = {{1, "11111"}, {2, "22222"}, {3, "33333"}, {4, "44444"}},
     .cursor = {6, 4}},
    {.name = "ClearArea",
     .input = "ABCDE\r\nFGHIJ\x16\x08\x01\x02\x16\x0C\x9E\x02\x03",
     .rows = {{1, "A   E"}, {2, "F   J"}, {3, ""}},
     .cells = {{2, 1, "   ", 0x1E}, {2, 2, "   ", 0x1E}, {5, 1, "E", 0x07}},
     .cursor = {2, 1},
     .expectTextAttr = 0x1E,
     .expectSentAttr = 0x1E},
    {.name = "FillAreaStopsAtColumn80",
     .input = "\x16\x08\x01\x4E\x16\x0D\x9E#\x02\x0A",
     .rows = {{3, ""}},
     .cells = {{77, 1, " ", 0x07},
               {78, 1, "###", 0x9E},
               {77, 2, " ", 0x07},
               {78, 2, "###", 0x9E},
               {1, 2, " ", 0x07}},
     .cursor = {78, 1},
     .expectTextAttr = 0x9E,
     .expectSentAttr = 0x9E},
    {.name = "FillAreaStopsAtRow25",
     .input = "\x16\x08\x18\x01\x16\x0D\x1E*\x05\x02",
     .rows = {{23, ""}, {24, "**"}, {25, "**"}},
     .cursor = {1, 24}},
    {.name = "FillAreaStopsAboveStatusLine",
     .statusLine = true,
     .input = "\x16\x08\x16\x01\x16\x0D\x1E*\x05\x02",
     .rows = {{22, "**"}, {23, "**"}, {24, "STATUS"}},
     .cursor = {1, 22}},
    {.name = "FillAreaOfHeightZero",
     .input = "\x16\x0D\x1E*\x00\x05"sv,
     .rows = {{1, ""}},
     .cursor = {1, 1},
     .expectTextAttr = 0x1E},
    {.name = "DeleteCharFillsColumn80InSentAttr",
     .textAttr = 0x1E,
     .sentAttr = 0x4F,
     .input = "ABCDE\x16\x08\x01\x50Z\x16\x08\x01\x02\x16\x0E",
     .cells = {{1, 1, "ACDE "}, {79, 1, "Z", 0x1E}, {80, 1, " ", 0x4F}},
     .cursor = {2, 1}},
    {.name = "PrefixAndSpaceIsText",
     .input = "\x16 ",
     .cells = {{1, 1, "\x16 "}},
     .cursor = {3, 1}},
    {.name = "PrefixAndNoCommandIsText",
     .input = "\x16\x0F"
              "A\x16\x00"
              "B"sv,
     .cells = {{1, 1,
                "\x16\x0F"
                "A\x16\x00"
                "B"sv}},
     .cursor = {7, 1}},
    {.name = "PrefixTwiceIsText",
     .input = "\x16\x16\x01"
              "A",
     .cells = {{1, 1,
                "\x16\x16\x01"
                "A"}},
     .cursor = {5, 1},
     .expectTextAttr = 0x07},
    {.name = "PrefixAndEscapeReachAnsi",
     .input = "\x16\x1B[1m",
     .cells = {{1, 1, "\x16 "}},
     .cursor = {2, 1},
     .expectTextAttr = 0x0F},
    {.name = "PatternRepeat",
     .input = "\x16\x19\x02"
              "ab\x03",
     .toCaller = "ababab",
     .rows = {{1, "ababab"}},
     .cursor = {7, 1}},
    {.name = "PatternRepeatCarriesCodes",
     .input = "\x16\x19\x02\x16\x06\x03",
     .toCaller = "\x16\x06\x16\x06\x16\x06",
     .rows = {{1, ""}},
     .cursor = {4, 1}},
    {.name = "PatternRepeatOfNothing",
     .input = "\x16\x19\x00\x05"
              "A"sv,
     .toCaller = "A",
     .rows = {{1, "A"}},
     .cursor = {2, 1}},
    {.name = "PatternRepeatZeroTimes",
     .input = "\x16\x19\x01"
              "a\x00"
              "b"sv,
     .toCaller = "b",
     .rows = {{1, "b"}},
     .cursor = {2, 1}},
    // 252 pattern bytes and more cannot be held: the code goes on as text, and what follows
    // is read as usual.
    {.name = "PatternTooLongIsText",
     .input = "\x16\x19\xFC\x16\x08\x03\x05",
     .cells = {{1, 1, "\x16\x19\xFC "}},
     .cursor = {5, 3}},
    {.name = "PatternOfLength255IsText",
     .input = "\x16\x19\xFF"
              "ab",
     .cells = {{1, 1,
                "\x16\x19\xFF"
                "ab "}},
     .cursor = {6, 1}},
};

// The attribute scripts differ on bit 7, the blink bit. The attribute command and ClearArea drop
// it, so 0x9E becomes 0x1E, while FillArea keeps 0x9E in the cells and in TextAttr. BlinkOn sets
// it, turning 0x1E into 0x9E.
INSTANTIATE_TEST_SUITE_P(AvatarScripts, LocalEmulationScript, ::testing::ValuesIn(kAvatarScripts),
                         ScriptName);

// ANSI colour numbers are not attribute numbers, because red and blue trade places: 31 gives 4 and
// 34 gives 1. So 1;31 on 0x17 keeps the background 0x10 and gives 0x10 + 8 + 4 = 0x1C. Codes 24
// and 25 take the foreground from SentAttr and the background from TextAttr: 0x9C with 0x1A sent
// gives 0x1A. Cursor moves that would leave the screen are ignored, not shortened: from column 1,
// 79C reaches column 80 but 80C stays. With 300C the number passes 255 at its last digit, which
// ends the sequence, and the C prints as text.
const Script kAnsiScripts[] = {
    {.name = "Erase2ClearsWindow",
     .textAttr = 0x1E,
     .input = "ABC\x1B[2J",
     .rows = {{1, ""}},
     .cells = {{1, 1, " ", 0x1E}, {80, 25, " ", 0x1E}},
     .cursor = {1, 1}},
    {.name = "EraseWithoutParameterKeeps",
     .input = "ABC\x1B[J",
     .rows = {{1, "ABC"}},
     .cursor = {4, 1}},
    {.name = "Erase0And1Keep",
     .input = "ABC\x1B[0J\x1B[1J",
     .rows = {{1, "ABC"}},
     .cursor = {4, 1}},
    {.name = "EraseLine", .input = "ABCDE\x1B[1;3H\x1B[K", .rows = {{1, "AB"}}, .cursor = {3, 1}},
    {.name = "BrightRedKeepsBackground",
     .textAttr = 0x17,
     .sentAttr = 0x17,
     .input = "\x1B[1;31mx",
     .cells = {{1, 1, "x", 0x1C}},
     .cursor = {2, 1},
     .expectTextAttr = 0x1C,
     .expectSentAttr = 0x1C},
    {.name = "NoParameterResets",
     .textAttr = 0x9E,
     .sentAttr = 0x9E,
     .input = "\x1B[m",
     .cursor = {1, 1},
     .expectTextAttr = 0x07,
     .expectSentAttr = 0x07},
    {.name = "ZeroResets",
     .textAttr = 0x9E,
     .input = "\x1B[0m",
     .cursor = {1, 1},
     .expectTextAttr = 0x07},
    {.name = "BlinkOn", .input = "\x1B[5m", .cursor = {1, 1}, .expectTextAttr = 0x87},
    {.name = "ColourKeepsBrightAndBlink",
     .textAttr = 0x8F,
     .input = "\x1B[34m",
     .cursor = {1, 1},
     .expectTextAttr = 0x89},
    {.name = "ColourWithoutBright", .input = "\x1B[33m", .cursor = {1, 1}, .expectTextAttr = 0x06},
    {.name = "BrightOff",
     .textAttr = 0x1F,
     .input = "\x1B[2m",
     .cursor = {1, 1},
     .expectTextAttr = 0x17},
    {.name = "BrightOff22",
     .textAttr = 0x1F,
     .input = "\x1B[22m",
     .cursor = {1, 1},
     .expectTextAttr = 0x17},
    {.name = "UnderlineIsBlue",
     .textAttr = 0x9F,
     .input = "\x1B[4m",
     .cursor = {1, 1},
     .expectTextAttr = 0x11},
    {.name = "Reverse",
     .textAttr = 0x9F,
     .input = "\x1B[7m",
     .cursor = {1, 1},
     .expectTextAttr = 0x70},
    {.name = "Concealed",
     .textAttr = 0x1F,
     .input = "\x1B[8m",
     .cursor = {1, 1},
     .expectTextAttr = 0x00},
    {.name = "UnderlineOff",
     .textAttr = 0x9C,
     .input = "\x1B[24m",
     .cursor = {1, 1},
     .expectTextAttr = 0x17},
    {.name = "BlinkOffTakesForegroundOfSentAttr",
     .textAttr = 0x9C,
     .sentAttr = 0x1A,
     .input = "\x1B[25m",
     .cursor = {1, 1},
     .expectTextAttr = 0x1A,
     .expectSentAttr = 0x1A},
    {.name = "ReverseOff",
     .textAttr = 0x70,
     .input = "\x1B[27m",
     .cursor = {1, 1},
     .expectTextAttr = 0x07},
    {.name = "Background", .input = "\x1B[41m", .cursor = {1, 1}, .expectTextAttr = 0x47},
    {.name = "BackgroundKeepsBlink",
     .textAttr = 0x8E,
     .input = "\x1B[44m",
     .cursor = {1, 1},
     .expectTextAttr = 0x9E},
    {.name = "ParametersInOrder",
     .input = "\x1B[0;1;33;44m",
     .cursor = {1, 1},
     .expectTextAttr = 0x1E},
    {.name = "ResetLastWins", .input = "\x1B[1;44;0m", .cursor = {1, 1}, .expectTextAttr = 0x07},
    {.name = "UnknownRenditionStillSetsSentAttr",
     .textAttr = 0x1E,
     .input = "\x1B[99m",
     .cursor = {1, 1},
     .expectTextAttr = 0x1E,
     .expectSentAttr = 0x1E},
    {.name = "NumberPast255EndsSequence",
     .input = "\x1B[300C",
     .rows = {{1, "C"}},
     .cursor = {2, 1}},
    {.name = "Number256EndsSequence", .input = "\x1B[256C", .rows = {{1, "C"}}, .cursor = {2, 1}},
    {.name = "Number255IsKept", .input = "\x1B[1;255H", .rows = {{1, ""}}, .cursor = {1, 1}},
    {.name = "EscapeSwallowsUnknownByte",
     .input = "A\x1Bx"
              "B",
     .rows = {{1, "AB"}},
     .cursor = {3, 1}},
    {.name = "CommandWithoutBracket",
     .input = "\x1B[3;5H\x1B"
              "A",
     .cursor = {5, 2}},
    {.name = "EscapeRestartsSequence",
     .input = "\x1B[2\x1B[C",
     .rows = {{1, ""}},
     .cursor = {2, 1}},
    {.name = "HighByteEndsSequence",
     .input = "\x1B[\xB0"
              "A",
     .rows = {{1, "A"}},
     .cursor = {2, 1}},
    // A sequence the local screen does not carry out is taken whole and ignored, as a VT
    // ignores it: a private marker, a ":" or an intermediate byte after "[" up to the final byte.
    {.name = "PrivateSequenceIsTakenWhole",
     .input = "A\x1B[?33hB\x1B[?25l\x1B[?1049hC",
     .rows = {{1, "ABC"}},
     .cursor = {4, 1}},
    {.name = "OtherPrivateMarkersAreTakenWhole",
     .input = "A\x1B[>cB\x1B[=5hC\x1B[<1;2MD",
     .rows = {{1, "ABCD"}},
     .cursor = {5, 1}},
    {.name = "PrivateMarkerAfterParametersIsTakenWhole",
     .input = "A\x1B[1;2?hB",
     .rows = {{1, "AB"}},
     .cursor = {3, 1}},
    {.name = "IntermediateBytesAreTakenWhole",
     .input = "A\x1B[0 qB\x1B[!pC\x1B[2 ;5\"pD",
     .rows = {{1, "ABCD"}},
     .cursor = {5, 1}},
    {.name = "ColonParametersAreTakenWhole",
     .textAttr = 0x1E,
     .sentAttr = 0x1E,
     .input = "A\x1B[38:5:196mB",
     .rows = {{1, "AB"}},
     .cursor = {3, 1},
     .expectTextAttr = 0x1E,
     .expectSentAttr = 0x1E},
    // The parameters a sequence not carried out had gathered do not reach the next one.
    {.name = "ParametersOfAnIgnoredSequenceAreForgotten",
     .input = "\x1B[3;7?h\x1B[4H",
     .cursor = {1, 4}},
    {.name = "EscapeRestartsAnIgnoredSequence",
     .input = "\x1B[?12\x1B[3;5HX",
     .rows = {{3, "    X"}},
     .cursor = {6, 3}},
    // A byte no sequence holds ends it, unprinted, as it ends any sequence.
    {.name = "ControlByteEndsAnIgnoredSequence",
     .input = "\x1B[?1\rX",
     .rows = {{1, "X"}},
     .cursor = {2, 1}},
    // Without "[" the byte after ESC is the sequence's last: only it goes.
    {.name = "QuestionMarkWithoutBracketIsSwallowedAlone",
     .input = "\x1B?7h",
     .rows = {{1, "7h"}},
     .cursor = {3, 1}},
    {.name = "ReportsAndModesDoNothing",
     .input = "A\x1B[6nB\x1B[1RC\x1B[PD\x1B[4hE\x1B[4lF",
     .rows = {{1, "ABCDEF"}},
     .cursor = {7, 1}},
    {.name = "CursorPosition", .input = "\x1B[5;10H", .cursor = {10, 5}},
    {.name = "CursorPositionF", .input = "\x1B[5;10f", .cursor = {10, 5}},
    {.name = "CursorPositionColumnOnly", .input = "\x1B[3;3H\x1B[;10H", .cursor = {10, 1}},
    {.name = "CursorPositionRowOnly", .input = "\x1B[3;3H\x1B[7H", .cursor = {1, 7}},
    {.name = "CursorPositionZerosAreOne", .input = "\x1B[5;5H\x1B[0;0H", .cursor = {1, 1}},
    {.name = "CursorPositionHome", .input = "\x1B[5;5H\x1B[H", .cursor = {1, 1}},
    {.name = "CursorPositionOffScreenIgnored", .input = "\x1B[5;5H\x1B[26;1H", .cursor = {5, 5}},
    {.name = "CursorPositionBelowStatusLineIgnored",
     .statusLine = true,
     .input = "\x1B[5;5H\x1B[24;1H",
     .cursor = {5, 5}},
    {.name = "CursorUpOne", .input = "\x1B[3;5H\x1B[A", .cursor = {5, 2}},
    {.name = "CursorUpTwo", .input = "\x1B[3;5H\x1B[2A", .cursor = {5, 1}},
    {.name = "CursorUpAsFarAsRowStays", .input = "\x1B[3;5H\x1B[3A", .cursor = {5, 3}},
    {.name = "CursorUpZeroStays", .input = "\x1B[3;5H\x1B[0A", .cursor = {5, 3}},
    {.name = "CursorDownOne", .input = "\x1B[B", .cursor = {1, 2}},
    {.name = "CursorDownThree", .input = "\x1B[3B", .cursor = {1, 4}},
    {.name = "CursorDownOffScreenStays", .input = "\x1B[30B", .cursor = {1, 1}},
    {.name = "CursorForwardOne", .input = "\x1B[C", .cursor = {2, 1}},
    {.name = "CursorForwardTo80", .input = "\x1B[79C", .cursor = {80, 1}},
    {.name = "CursorForwardOffScreenStays", .input = "\x1B[80C", .cursor = {1, 1}},
    {.name = "CursorBackOne", .input = "\x1B[1;5H\x1B[D", .cursor = {4, 1}},
    {.name = "CursorBackToColumnOne", .input = "\x1B[1;5H\x1B[4D", .cursor = {1, 1}},
    {.name = "CursorBackAsFarAsColumnStays", .input = "\x1B[1;5H\x1B[5D", .cursor = {5, 1}},
    {.name = "InsertLine",
     .input = "1\r\n2\r\n3\x1B[2;1H\x1B[L",
     .rows = {{1, "1"}, {2, ""}, {3, "2"}, {4, "3"}},
     .cursor = {1, 2}},
    {.name = "InsertTwoLines",
     .input = "1\r\n2\r\n3\x1B[2;1H\x1B[2L",
     .rows = {{1, "1"}, {2, ""}, {3, ""}, {4, "2"}, {5, "3"}},
     .cursor = {1, 2}},
    {.name = "InsertLinesStopAtStatusLine",
     .statusLine = true,
     .input = "\x1B[23;1Hlast\x1B[1;1H\x1B[L",
     .rows = {{23, ""}, {24, "STATUS"}},
     .cursor = {1, 1}},
    {.name = "DeleteLine",
     .input = "1\r\n2\r\n3\x1B[1;1H\x1B[M",
     .rows = {{1, "2"}, {2, "3"}, {3, ""}},
     .cursor = {1, 1}},
    {.name = "DeleteManyLines",
     .input = "1\r\n2\r\n3\x1B[1;1H\x1B[2M",
     .rows = {{1, "3"}, {2, ""}},
     .cursor = {1, 1}},
    {.name = "SaveAndRestoreCursor", .input = "\x1B[3;7H\x1B[s\x1B[H\x1B[u", .cursor = {7, 3}},
    {.name = "RestoreBeforeSaveStays", .input = "ab\x1B[u", .cursor = {3, 1}},
};

// Inserted and deleted lines stop at the window's last row. With the status line shown, "last" on
// row 23 is pushed out by one inserted line and row 24 still reads "STATUS".
INSTANTIATE_TEST_SUITE_P(AnsiLocalScripts, LocalEmulationScript, ::testing::ValuesIn(kAnsiScripts),
                         ScriptName);

// AVATAR insert mode as the ANSI side prints.
const Script kInsertScripts[] = {
    {.name = "InsertShiftsRestOfRow",
     .input = "0123456789ABCDEFGHIJ\x16\x08\x01\x0A\x16\x09x",
     .rows = {{1, "012345678x9ABCDEFGHIJ"}},
     .cursor = {11, 1},
     .insertMode = true},
    {.name = "InsertLosesColumn80",
     .input = "\x16\x08\x01\x4FYZ\x16\x08\x01\x0A\x16\x09x",
     .cells = {{10, 1, "x "}, {79, 1, " Y"}},
     .cursor = {11, 1}},
    {.name = "InsertLeavesControlsAlone",
     .input = "abc\x16\x08\x01\x03\x16\x09\b\r\n",
     .rows = {{1, "abc"}},
     .cursor = {1, 2}},
    {.name = "InsertOpensCellOnlyForPrintedBytes",
     .input = "abc\x16\x08\x01\x01\x16\x09\x1B[1mx",
     .rows = {{1, "xabc"}},
     .cells = {{1, 1, "x", 0x0F}},
     .cursor = {2, 1}},
};

// In insert mode a printed byte first moves the rest of its row one column right.
// InsertLosesColumn80 puts Y in column 79 and Z in column 80; an x inserted at column 10 moves Y
// to column 80 and Z is gone. Backspace, CR, LF and the bytes of an escape sequence print nothing,
// so they must not open a cell.
INSTANTIATE_TEST_SUITE_P(LocalEmulationInsertScripts, LocalEmulationScript,
                         ::testing::ValuesIn(kInsertScripts), ScriptName);

#undef FOUR_ROWS

using AvatarFilterTest = LocalEmulation;

// A code may arrive in pieces, so the filter has to keep what it collected between calls. The row,
// 5, is already known after the second piece, yet neither the cursor nor the caller may see
// anything before the column, 10, completes the code.
TEST_F(AvatarFilterTest, GotoSplitAcrossWritesMovesOnlyAtItsLastByte) {
  Write("ab");
  // Drops the "ab" already passed on, so the checks below see just the bytes of the code.
  toCaller_.clear();
  const std::string_view code = "\x16\x08\x05\x0A";
  Write(code.substr(0, 2));
  Write(code.substr(2, 1));
  EXPECT_TRUE(avatar_.Collecting());
  EXPECT_EQ(toCaller_, "");
  EXPECT_EQ(Cursor().column, 3);
  EXPECT_EQ(Cursor().row, 1);
  Write(code.substr(3));
  EXPECT_FALSE(avatar_.Collecting());
  EXPECT_EQ(toCaller_, code);
  EXPECT_EQ(Cursor().column, 10);
  EXPECT_EQ(Cursor().row, 5);
}

// The length counts the whole code with its opening bytes. A scroll has 7: two opening bytes, the
// line count and four corners. One filter runs through all the codes, so a wrong length would also
// upset the code after it.
TEST_F(AvatarFilterTest, EachCommandCompletesAtItsLength) {
  const struct {
    std::string_view opening;
    std::size_t length;
  } commands[] = {
      {"\x19", 3},     {"\x16\x01", 3}, {"\x16\x02", 2}, {"\x16\x03", 2},
      {"\x16\x04", 2}, {"\x16\x05", 2}, {"\x16\x06", 2}, {"\x16\x07", 2},
      {"\x16\x08", 4}, {"\x16\x09", 2}, {"\x16\x0A", 7}, {"\x16\x0B", 7},
      {"\x16\x0C", 5}, {"\x16\x0D", 6}, {"\x16\x0E", 2}, {"\x16\x19", 5},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(testing::PrintToString(std::string(command.opening)));
    // Filled up with 1s: for ^V^Y a one-byte pattern repeated once.
    std::string sequence(command.opening);
    // For ^V^Y this gives 16 19 01 01 01: a pattern length of 1, the pattern byte 01 and a count
    // of 1.
    sequence.resize(command.length, '\x01');
    std::string sent;
    std::string rewrite;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      // Nothing may come back as text at any byte, or the opening of the code would be printed and
      // sent a second time.
      EXPECT_TRUE(avatar_.Feed(static_cast<std::uint8_t>(sequence[i]), sent, rewrite).empty());
      // The filter must be collecting after each byte but the last: one that finished early or
      // waited for one more byte fails here, with the position in the message.
      EXPECT_EQ(avatar_.Collecting(), i + 1 < sequence.size()) << "after byte " << i + 1;
    }
    // A plain code goes to the caller whole. The pattern repeat sends nothing itself; its
    // expansion is in rewrite and reaches the caller when that is written.
    EXPECT_EQ(sent, command.opening == "\x16\x19" ? "" : sequence);
    EXPECT_EQ(rewrite, command.opening == "\x16\x19" ? "\x01" : "");
  }
}

// 0xFB is a pattern length of 251. With the two opening bytes, the length byte and the count this
// makes 2 + 1 + 251 + 1 = 255, the most a ShortStr holds; a pattern of 252 would need 256.
TEST_F(AvatarFilterTest, LongestPatternThatFitsCompletes) {
  std::string sequence = "\x16\x19\xFB";
  sequence.append(251, 'x');
  sequence += '\x02';
  ASSERT_EQ(sequence.size(), ShortStr::kMaxLength);
  std::string sent;
  std::string rewrite;
  for (char c : sequence) {
    EXPECT_TRUE(avatar_.Feed(static_cast<std::uint8_t>(c), sent, rewrite).empty());
  }
  EXPECT_FALSE(avatar_.Collecting());
  EXPECT_EQ(sent, "");
  // The pattern is written out twice, 2 * 251 = 502 letters, which is more than a ShortStr can
  // hold; rewrite is therefore a std::string.
  EXPECT_EQ(rewrite, std::string(502, 'x'));
}

// Bytes that turn out to be no code come back as text, with the prefix that was held. The pattern
// of 0xFC = 252 bytes is refused at its length byte, before any pattern byte has been read.
TEST_F(AvatarFilterTest, RejectedBytesComeBackTogether) {
  const struct {
    std::string_view input;
    std::string_view returned;
  } cases[] = {
      {"\x16 ", "\x16 "},
      {"\x16\x0F", "\x16\x0F"},
      {"\x16\x16", "\x16\x16"},
      {"\x16\x19\xFC", "\x16\x19\xFC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    std::string sent;
    std::string rewrite;
    std::string returned;
    for (char b : c.input) returned += avatar_.Feed(static_cast<std::uint8_t>(b), sent, rewrite);
    EXPECT_EQ(returned, c.returned);
    // The filter must not send refused bytes itself: Write() adds the returned text for the
    // caller, who would otherwise get them twice.
    EXPECT_EQ(sent, "");
    EXPECT_FALSE(avatar_.Collecting());
  }
}

using AnsiLocalTest = LocalEmulation;

// Compares one byte at a time with two pieces cut at each possible place, so a cut inside an
// escape, a number or an ignored sequence must leave no trace in the cells, the cursor or the
// attributes.
TEST_F(AnsiLocalTest, RunsSplitAnywhereShowTheSameScreen) {
  const std::string_view text =
      "Hi\x1B[1;33mthere\x1B[5;10Hx\x1B[2Ayz\r\n\x1B[44mline\x1B[Kend\x1B[300Cq\x1B[?2;1049hr"
      "\x1B[0 qs";
  VideoBuffer referenceVideo;
  ConsoleEmulator reference(referenceVideo, screen_);
  TerminalState referenceState;
  AnsiLocal referenceAnsi(reference, referenceState);
  // The reference uses the overload for a single byte and the splits below the one for a run of
  // text, so the test also holds the two overloads to the same result.
  for (char c : text) referenceAnsi.Feed(static_cast<std::uint8_t>(c));

  // Both ends are included: at 0 the first piece is empty and at text.size() the second one, which
  // also covers an empty Feed.
  for (std::size_t split = 0; split <= text.size(); ++split) {
    SCOPED_TRACE(split);
    // Fresh objects for each split; a screen or a parser state left from the round before could
    // hide a difference.
    VideoBuffer video;
    ConsoleEmulator console(video, screen_);
    TerminalState state;
    AnsiLocal ansi(console, state);
    ansi.Feed(text.substr(0, split));
    ansi.Feed(text.substr(split));
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        // Compares character and attribute, and stops at the first cell that differs instead of
        // reporting up to a whole screen of them.
        ASSERT_EQ(video.At(column, row), referenceVideo.At(column, row)) << column << "," << row;
      }
    }
    EXPECT_EQ(video.CursorColumn(), referenceVideo.CursorColumn());
    EXPECT_EQ(video.CursorRow(), referenceVideo.CursorRow());
    EXPECT_EQ(console.TextAttr, reference.TextAttr);
    EXPECT_EQ(state.SentAttr, referenceState.SentAttr);
  }
  // Guards against two runs that agree on a wrong result. 1;33 gives bright yellow, 0x0E, and 44
  // then sets the blue background, 0x10, which makes 0x1E.
  EXPECT_EQ(reference.TextAttr, 0x1E);
  EXPECT_EQ(referenceVideo.At(9, 4).character, 'x');
  // The overlong move prints its final byte; the private and the intermediate sequence print
  // nothing of theirs.
  std::string row4;
  // Index 3 is the fourth row: after the x on row 5 the cursor goes up two rows to row 3, prints
  // "yz", and CR LF leads to row 4. Eleven columns are read, the exact length of the expected
  // text.
  for (int column = 0; column < 11; ++column) {
    row4 += static_cast<char>(referenceVideo.At(column, 3).character);
  }
  EXPECT_EQ(row4, "lineendCqrs");
}

// Each ";" moves on to a further parameter, and 150 of them are more than there are slots. The
// surplus must neither write outside the array nor lose the number typed last.
TEST_F(AnsiLocalTest, ParametersPastTheLastSlotStayInBounds) {
  std::string sequence = "\x1B[";
  sequence.append(150, ';');
  sequence += "1m";
  ansi_.Feed(sequence);
  // The empty parameters act as 0 and reset to 0x07; the 1 that comes last adds bright, 8, which
  // gives 0x0F.
  EXPECT_EQ(console_.TextAttr, 0x0F);
  // The parameters before the last slot are 0s: a reset, then the background.
  ansi_.Feed("\x1B[" + std::string(150, ';') + "44mx");
  // The sequence must have ended at its m, so the x after it is printed and not swallowed.
  EXPECT_FALSE(ansi_.InEscape());
  // Bright was still on from the first sequence. The zeros ahead of 44 reset it, so the result is
  // 0x07 + 0x10 = 0x17; without the reset it would be 0x1F.
  EXPECT_EQ(console_.TextAttr, 0x17);
  EXPECT_EQ(Row(1), "x");
}

}  // namespace
}  // namespace nimb
