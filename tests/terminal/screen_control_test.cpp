// Screen control on both sides: the colour and cursor sequences of each terminal mode, byte for
// byte, clearing, repeats, saved areas and node messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "harness/call_rig.h"
#include "harness/caller_screen.h"

namespace nimb::test {
namespace {

// Drives the door's screen control against a simulated line and checks two things together: the
// exact bytes the caller receives and the state left on the local console. A test sets colours,
// cursor or cells inside the function it gives to RunCall, calls the Screen methods there, and
// compares sim.line.sent once the call is over. TextAttr holds the colour wanted locally and
// SentAttr the colour the caller was last given, and the difference between them decides what is
// sent. The node message tests put a file on the simulated disk first and let ClearScreen find it.
struct ColourCase {
  CallerMode mode;
  std::uint8_t from;
  std::uint8_t to;
  const char* sent;
};

class SyncColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SyncColourTest, SendsTheChange) {
  const auto& c = GetParam();
  CallRig t(c.mode);
  t.RunCall([&](CallRig& d) {
    d.Console.TextAttr = c.from;
    // Makes the caller's side start from the same colour, so the bytes sent depend on the pair in
    // the case and not on what the rig left behind.
    d.Terminal.SentAttr = c.from;
    d.Console.TextAttr = c.to;
    d.Screen.SyncColour();
    // A plain caller is sent no colour code, so the record of what that caller shows must stay at
    // the old value.
    EXPECT_EQ(d.Terminal.SentAttr, c.mode == CallerMode::Plain ? c.from : c.to);
  });
  EXPECT_EQ(t.sim.line.sent, c.sent);
}

// An attribute holds the foreground in bits 0 to 3 (8 is bright), the background in bits 4 to 6
// and blink in bit 7. ANSI numbers red and blue the other way round, so 0x1E becomes 1;33;44.
// Bright or blink can only be taken away by a reset, after which what differs from 0x07 is sent
// again: 0x1E to 0x14 gives 0;31;44. Avatar sets the colour without blink and adds blink with a
// code of its own, so 0x9E is sent as 0x1E and then 16 02.
INSTANTIATE_TEST_SUITE_P(
    Modes, SyncColourTest,
    ::testing::Values(ColourCase{CallerMode::Ansi, 0x07, 0x07, ""},
                      ColourCase{CallerMode::Ansi, 0x07, 0x1E, "\x1B[1;33;44m"},
                      ColourCase{CallerMode::Ansi, 0x0F, 0x07, "\x1B[0m"},
                      ColourCase{CallerMode::Ansi, 0x07, 0x87, "\x1B[5m"},
                      ColourCase{CallerMode::Ansi, 0x87, 0x07, "\x1B[0m"},
                      ColourCase{CallerMode::Ansi, 0x07, 0x47, "\x1B[41m"},
                      ColourCase{CallerMode::Ansi, 0x1E, 0x14, "\x1B[0;31;44m"},
                      ColourCase{CallerMode::Ansi, 0x07, 0x01, "\x1B[34m"},
                      ColourCase{CallerMode::Avatar, 0x07, 0x87, "\x16\x02"},
                      ColourCase{CallerMode::Avatar, 0x87, 0x07, "\x16\x01\x07"},
                      ColourCase{CallerMode::Avatar, 0x07, 0x9E, "\x16\x01\x1E\x16\x02"},
                      ColourCase{CallerMode::Plain, 0x07, 0x1E, ""}));

// Being a CallRig itself, the fixture gives each test its own sim and board. Tests that do not
// call SetMode before RunCall expect ANSI sequences.
class ScreenControlTest : public ::testing::Test, public CallRig {};

TEST_F(ScreenControlTest, SetForegroundToTheShownColourSendsNothing) {
  RunCall([](CallRig& d) {
    d.Console.TextAttr = d.Terminal.SentAttr = 0x07;
    d.Screen.SetForeground(7);
  });
  EXPECT_EQ(sim.line.sent, "");
}

TEST_F(ScreenControlTest, ColourSettersChangeTheRightBits) {
  RunCall([](CallRig& d) {
    d.Console.TextAttr = 0x17;
    // Colour 20 is 4 with blink, and the background 1 of 0x17 stays: 0x80 + 0x10 + 0x04 = 0x94.
    d.Screen.SetForeground(20);  // 16 and above: with blink
    EXPECT_EQ(d.Console.TextAttr, 0x94);
    // 10 is 1010 in binary, so its low three bits give 2; blink and foreground are kept, and 0x94
    // becomes 0xA4.
    d.Screen.SetBackground(10);  // only the low three bits
    EXPECT_EQ(d.Console.TextAttr, 0xA4);
    d.Screen.SetBright();
    EXPECT_EQ(d.Console.TextAttr, 0xAC);
    d.Screen.SetDim();
    EXPECT_EQ(d.Console.TextAttr, 0xA4);
    // The setters also bring the caller up to date; no SyncColour call is needed after them.
    EXPECT_EQ(d.Terminal.SentAttr, 0xA4);
  });
}

// Columns and rows count from 1, as GotoXY takes them.
struct MoveCase {
  int fromColumn, fromRow, toColumn, toRow;
  const char* sent;
};

class AnsiMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(AnsiMoveTest, ShortestSequence) {
  const auto& c = GetParam();
  CallRig t(CallerMode::Ansi);
  t.RunCall([&](CallRig& d) {
    // GotoXY moves the local cursor only. The case that stays in place expects an empty line, so
    // nothing of this step may show up in the sent bytes.
    d.Console.GotoXY(c.fromColumn, c.fromRow);
    d.Screen.MoveCursor(static_cast<std::uint8_t>(c.toColumn), static_cast<std::uint8_t>(c.toRow));
    EXPECT_EQ(d.Console.WhereX(), c.toColumn);
    EXPECT_EQ(d.Console.WhereY(), c.toRow);
  });
  EXPECT_EQ(t.sim.line.sent, c.sent);
}

// Left-out numbers count as 1 in a cursor position, which saves bytes: row 1, column 33 is
// ESC[;33H and column 1 of row 12 is ESC[12H. Otherwise a relative move wins when it is shorter:
// from column 40 to column 2, ESC[38D takes five bytes where ESC[12;2H takes seven. When column 1
// is the target, the absolute form is expected even where a relative one is as short, as in ESC[9H
// from row 5.
INSTANTIATE_TEST_SUITE_P(
    Moves, AnsiMoveTest,
    ::testing::Values(MoveCase{10, 5, 10, 5, ""}, MoveCase{10, 5, 10, 6, "\x1B[1B"},
                      MoveCase{10, 5, 10, 2, "\x1B[3A"}, MoveCase{30, 7, 1, 1, "\x1B[H"},
                      MoveCase{1, 5, 1, 9, "\x1B[9H"}, MoveCase{40, 12, 1, 20, "\x1B[20H"},
                      MoveCase{40, 12, 45, 12, "\x1B[5C"}, MoveCase{40, 12, 1, 12, "\x1B[12H"},
                      MoveCase{40, 12, 2, 12, "\x1B[38D"}, MoveCase{40, 12, 33, 1, "\x1B[;33H"},
                      MoveCase{40, 12, 33, 14, "\x1B[14;33H"}));

TEST_F(ScreenControlTest, AvatarMoves) {
  SetMode(CallerMode::Avatar);
  RunCall([](CallRig& d) {
    d.Console.GotoXY(10, 5);
    // Insert mode does not outlast a cursor move, so the flag has to be down after the first one.
    d.Terminal.AvatarInsertMode = true;
    d.Screen.MoveCursor(10, 6);
    EXPECT_FALSE(d.Terminal.AvatarInsertMode);
    d.Screen.MoveCursor(10, 5);
    d.Screen.MoveCursor(11, 5);
    d.Screen.MoveCursor(10, 5);
    // The moves before this one are single steps of two bytes each: down, up, right, left. This
    // one is too far for a step and names its target, row before column: 0x14 is row 20 and 0x46
    // is column 70.
    d.Screen.MoveCursor(70, 20);
  });
  EXPECT_EQ(sim.line.sent, "\x16\x04\x16\x03\x16\x06\x16\x05\x16\x08\x14\x46");
}

TEST_F(ScreenControlTest, MoveIsClampedToTheWindowAboveTheStatusLine) {
  RunCall([](CallRig& d) {
    // With this status line mode the window ends at row 23, so a move to 200, 25 becomes 80, 23.
    // The caller is sent the clamped position too, which keeps both cursors together.
    d.Terminal.StatusLineMode = 1;
    d.Console.GotoXY(1, 1);
    d.Screen.MoveCursor(200, 25);
    EXPECT_EQ(d.Console.WhereX(), 80);
    EXPECT_EQ(d.Console.WhereY(), 23);
  });
  EXPECT_EQ(sim.line.sent, "\x1B[23;80H");
}

TEST_F(ScreenControlTest, PlainMovesNeverGoUp) {
  SetMode(CallerMode::Plain);
  RunCall([](CallRig& d) {
    d.Console.GotoXY(5, 3);
    // Two line ends lead from row 3 to column 1 of row 5, then seven spaces reach column 8.
    d.Screen.MoveCursor(8, 5);
    EXPECT_EQ(d.Console.WhereX(), 8);
    EXPECT_EQ(d.Console.WhereY(), 5);
    // Row 1 lies above and cannot be reached, so the row stays 5 and two backspaces go from column
    // 8 to 6.
    d.Screen.MoveCursor(6, 1);
    EXPECT_EQ(d.Console.WhereX(), 6);
    EXPECT_EQ(d.Console.WhereY(), 5);
  });
  EXPECT_EQ(sim.line.sent, "\r\n\r\n       \b\b");
}

// A plain caller's move is written once: it ends when a stopped display swallows its output,
// and a column of 0 counts as column 1.
TEST_F(ScreenControlTest, PlainMovesEndWhateverHappensToTheirText) {
  SetMode(CallerMode::Plain);
  RunCall([](CallRig& d) {
    d.Console.GotoXY(5, 3);
    // The length is given because the text begins with a zero byte; taken as a plain C string it
    // would be empty.
    d.Device.StopKeys = std::string("\0sS", 3);
    d.Screen.MoveCursor(20, 9);
    d.Device.StopKeys.clear();
    EXPECT_EQ(d.Console.WhereX(), 5);
    // Four backspaces lead from column 5 to column 1. They are all the line may hold, so the
    // swallowed move sent nothing and was not made up for later.
    d.Screen.MoveCursor(0, 3);
    EXPECT_EQ(d.Console.WhereX(), 1);
    EXPECT_EQ(d.Console.WhereY(), 3);
  });
  EXPECT_EQ(sim.line.sent, "\b\b\b\b");
}

TEST_F(ScreenControlTest, ClearScreenPerMode) {
  // The colour goes out before the clear code, so the emptied screen takes colour 3. Plain callers
  // are expected to get the same bytes as Avatar ones.
  for (auto [mode, expected] : {std::pair{CallerMode::Ansi, ":\b \b\x1B[0;36m\x1B[2J\x1B[H"},
                                std::pair{CallerMode::Avatar, ":\b \b\x16\x01\x03\x0C"},
                                std::pair{CallerMode::Plain, ":\b \b\x16\x01\x03\x0C"}}) {
    CallRig t(mode);
    t.RunCall([](CallRig& d) {
      d.Out.Write("some text");
      d.Console.TextAttr = 0x1F;
      d.Screen.ClearScreen();
      EXPECT_EQ(d.Console.TextAttr, 3);
      EXPECT_EQ(d.Terminal.SentAttr, 3);
      EXPECT_EQ(d.Video.At(0, 0), (Cell{' ', 3}));
      EXPECT_EQ(d.Video.CursorColumn(), 0);
    });
    EXPECT_EQ(t.sim.line.sent, std::string("some text") + expected);
  }
}

TEST_F(ScreenControlTest, ClearToEolPerMode) {
  for (auto [mode, expected] :
       {std::pair{CallerMode::Ansi, "\x1B[K"}, std::pair{CallerMode::Avatar, "\x16\x07"},
        std::pair{CallerMode::Plain, "     "}}) {
    CallRig t(mode);
    t.RunCall([](CallRig& d) {
      // At counts from 0 and GotoXY from 1, so this cell is column 78 of row 4, to the right of
      // the cursor set next.
      d.Video.At(77, 3) = Cell{'x', 7};
      d.Console.GotoXY(75, 4);
      // A plain caller has no code for this and gets spaces: five of them cover columns 75 to 79,
      // and column 80 is left alone.
      d.Screen.ClearToEol();
      EXPECT_EQ(d.Video.At(77, 3).character, ' ');
    });
    EXPECT_EQ(t.sim.line.sent, expected);
  }
}

// A text that stops inside an escape sequence (an artwork cut before its SAUCE record): the
// caller's terminal ends that sequence at the ESC of the next code the door sends, and so does
// the local screen, whatever the code is. The field written after it starts where the code put
// both cursors, on both screens.
TEST_F(ScreenControlTest, ACodeOfTheDoorEndsASequenceTheTextLeftOpen) {
  const struct {
    const char* code;
    std::function<void(CallRig&)> send;
  } codes[] = {
      {"a cursor move", [](CallRig& d) { d.Screen.MoveCursor(12, 18); }},
      {"a colour",
       [](CallRig& d) {
         d.Screen.SetForeground(14);
         d.Screen.MoveCursor(12, 18);
       }},
      {"a clear to the end of the line",
       [](CallRig& d) {
         d.Screen.ClearToEol();
         d.Screen.MoveCursor(12, 18);
       }},
      {"a clear of the screen",
       [](CallRig& d) {
         d.Screen.ClearScreen();
         d.Screen.MoveCursor(12, 18);
       }},
  };
  // The text breaks off after the ESC alone, after the bracket, and in the middle of the numbers,
  // which are three different states for a sequence reader.
  for (const char* ending : {"\x1B", "\x1B[", "\x1B[1;"}) {
    for (const auto& code : codes) {
      SCOPED_TRACE(std::string(code.code) + " after " + testing::PrintToString(ending));
      CallRig t(CallerMode::Ansi);
      std::string localRow;
      int column = 0;
      int row = 0;
      t.RunCall([&](CallRig& d) {
        d.Out.Write(std::string("\x1B[1;37mABC") + ending);
        code.send(d);
        d.Out.Write("......");
        for (int x = 0; x < 20; ++x) localRow += static_cast<char>(d.Video.At(x, 17).character);
        column = d.Video.CursorColumn();
        row = d.Video.CursorRow();
      });
      // Plays the caller's terminal from the same bytes, so the two screens are worked out
      // independently and can be compared.
      CallerScreen caller;
      caller.Feed(t.Sent());
      // Column 12 of row 18 is index 11 of row 17: eleven blanks, the six dots at 11 to 16, and
      // the cursor left at 17. Had either screen still been inside the old sequence, the move
      // would be lost or the dots misplaced.
      EXPECT_EQ(localRow, "           ......   ");
      EXPECT_EQ(caller.RowText(17).substr(0, 17), "           ......");
      EXPECT_EQ(column, 17);
      EXPECT_EQ(caller.CursorColumn(), column);
      EXPECT_EQ(caller.CursorRow(), row);
    }
  }
}

TEST_F(ScreenControlTest, RepeatOut) {
  SetMode(CallerMode::Avatar);
  RunCall([](CallRig& d) {
    d.Screen.RepeatOut('-', 0);
    // Avatar's repeat code takes three bytes, so two characters are cheaper sent as they are.
    d.Screen.RepeatOut('=', 2);
  });
  EXPECT_EQ(sim.line.sent, "==");
  CallRig ansi(CallerMode::Ansi);
  ansi.RunCall([](CallRig& d) { d.Screen.RepeatOut('*', 5); });
  EXPECT_EQ(ansi.sim.line.sent, "*****");
}

TEST_F(ScreenControlTest, SavedAreaComesBackAndOnlyAFullScreenRedrawsTheStatusLine) {
  // The pages a restored screen asks the status line for.
  struct RecordedStatusLine final : StatusLineControl {
    void SetStatusLine(StatusPage page, StatusRedraw redraw) override {
      EXPECT_EQ(redraw, StatusRedraw::Forced);
      pages.push_back(page);
    }
    std::vector<std::uint8_t> pages;
  };
  RunCall([](CallRig& d) {
    RecordedStatusLine status;
    std::vector<std::uint8_t>& redraws = status.pages;
    d.Screen.AttachStatusLine(status);
    d.Video.At(4, 2) = Cell{'A', 0x1F};
    d.Console.GotoXY(7, 8);
    // The area remembers the colour last sent, not the console's own: this value has to come back
    // in TextAttr at the end.
    d.Terminal.SentAttr = 0x2E;
    d.Terminal.StatusLineMode = 4;
    // Only this area reaches row 25, where the status line lies; the next one stops a row above
    // it.
    auto full = d.Screen.SaveScreenArea(1, 1, 80, 25);
    auto part = d.Screen.SaveScreenArea(1, 1, 80, 24);
    // Two bytes for each cell, character and attribute.
    ASSERT_EQ(full->cells.size(), 80u * 25 * 2);
    // Overwrites every cell, so whatever is right afterwards must come from the saved areas.
    d.Video.Fill(0, 0, 79, 24, Cell{'z', 7});
    d.Console.GotoXY(1, 1);
    d.Screen.RestoreScreenArea(std::move(part));
    EXPECT_TRUE(redraws.empty());
    d.Screen.RestoreScreenArea(std::move(full));
    EXPECT_EQ(redraws, std::vector<std::uint8_t>{4});
    EXPECT_EQ(d.Video.At(4, 2), (Cell{'A', 0x1F}));
    EXPECT_EQ(d.Video.At(79, 24).character, ' ');
    EXPECT_EQ(d.Console.WhereX(), 7);
    EXPECT_EQ(d.Console.WhereY(), 8);
    EXPECT_EQ(d.Console.TextAttr, 0x2E);
  });
  // Saving and restoring concern the local screen alone; the caller gets no byte of it.
  EXPECT_EQ(sim.line.sent, "");
}

class NodeMessageTest : public ::testing::Test, public CallRig {
 protected:
  // The settings are made in the constructor, so they stand before a test starts its call.
  NodeMessageTest() {
    board.config.MultiLine = 1;
    board.startDir = "RA";
  }
};

TEST_F(NodeMessageTest, ShownThenDeleted) {
  RunCall([&](CallRig& d) {
    // The Ctrl-A waits for Enter: the caller's Enter is taken there, and nothing stays waiting.
    sim.line.Type("\r");
    // The Ctrl-A is acted on and not passed on: the text is expected on the line without it.
    sim.os.WriteFile("RA/NODE3.RA", "Hello from node 1\x01\r\nBye\r\n");
    d.Screen.ClearScreen();
    EXPECT_FALSE(d.Keys.InputPoll());
  });
  EXPECT_FALSE(sim.os.Exists("RA/NODE3.RA"));
  const std::string& sent = sim.line.sent;
  EXPECT_NE(sent.find("Hello from node 1\r\nBye\r\n"), std::string::npos);
  // The message was cleared away again afterwards.
  const std::string clear = ":\b \b\x1B[0;36m\x1B[2J\x1B[H";
  EXPECT_EQ(sent.substr(sent.size() - clear.size()), clear);
}

TEST_F(NodeMessageTest, AMessageThatCannotBeDeletedIsShownOnce) {
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("RA/NODE3.RA", "Stuck\r\n");
    int opens = 0;
    // Runs before each file operation and returns 0 to let it go ahead or a DOS error to fail it.
    // Only the second operation on the message file fails; a later one would succeed, so the hook
    // itself does not stop the message from being read again.
    sim.os.beforeFileOperation = [&](std::string_view path) {
      if (path.find("NODE3.RA") == std::string_view::npos) return 0;
      return ++opens == 2 ? kDosAccessDenied : 0;  // the open succeeds, the delete fails
    };
    d.Screen.ClearScreen();
    d.Screen.ClearScreen();
  });
  const std::string& sent = sim.line.sent;
  const auto first = sent.find("Stuck");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(sent.find("Stuck", first + 1), std::string::npos);
}

TEST_F(NodeMessageTest, AMessageThatClearsTheScreenIsShownOnce) {
  // Another node's user typed the text: its own clear-screen codes must not show the message
  // again while it is still on disk.
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("RA/NODE3.RA", "Hi`s:there\x0C!\r\n");
    d.Screen.ClearScreen();
    d.Out.Write("after");
  });
  EXPECT_FALSE(sim.os.Exists("RA/NODE3.RA"));
  const std::string& sent = sim.line.sent;
  const auto hi = sent.find("Hi");
  ASSERT_NE(hi, std::string::npos);
  EXPECT_EQ(sent.find("Hi", hi + 1), std::string::npos);
  EXPECT_NE(sent.find("there", hi), std::string::npos);
  EXPECT_EQ(sent.substr(sent.size() - 5), "after");
}

TEST_F(NodeMessageTest, SingleLineBoardsHaveNoNodeMessages) {
  // Overrides the fixture's setting. The file must still exist afterwards, since a message that
  // was shown would have been deleted.
  board.config.MultiLine = 0;
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("RA/NODE3.RA", "Not for us\r\n");
    d.Screen.ClearScreen();
  });
  EXPECT_TRUE(sim.os.Exists("RA/NODE3.RA"));
}

}  // namespace
}  // namespace nimb::test
