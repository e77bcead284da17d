/*
 * Pins the exact bytes that bring a terminal in step with a text screen of 80 by 25 cells. The
 * renderer remembers the cells, colours and cursor it last sent, so what a frame costs depends on
 * the frames before it; most tests therefore draw a blank screen first and compare what a later
 * change adds. Invalidating, redrawing and resizing are checked by whether the next output is a
 * full frame or nothing. The pacer is separate: it is told when a frame was drawn and then answers
 * whether another is due.
 */
#include "platform/screen_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nimb {
namespace {

using namespace std::chrono_literals;

// Autowrap is off while cells are written, so a character in the last column neither wraps nor, in
// the bottom right corner, scrolls the screen. It is switched on again before the final cursor
// move.
constexpr const char* kWrapOff = "\x1b[?7l";
constexpr const char* kWrapOn = "\x1b[?7h";
// Terminal positions count from 1 and name the row first, so the buffer's column 0, row 0 is 1;1.
constexpr const char* kHome = "\x1b[1;1H";

// The first frame of a blank screen (grey spaces on black) on a terminal of the given size.
std::string BlankFullFrame(int columns, int rows) {
  // Colours are reset before the clear because many terminals fill the cleared screen with the
  // current background.
  std::string bytes = std::string(kWrapOff) + "\x1b[0m\x1b[2J";
  for (int row = 1; row <= rows; ++row) {
    // Each row gets its own move, as the cursor does not go on to the next row with autowrap off.
    // The colours stay in force, so they are sent for the first row only.
    bytes += "\x1b[" + std::to_string(row) + ";1H";
    if (row == 1) bytes += "\x1b[0;37;40m";
    bytes += std::string(static_cast<std::size_t>(columns), ' ');
  }
  return bytes + kWrapOn + kHome;
}

// The low three bits are the foreground, bit 3 makes it bright (90 to 97), bits 4 to 6 are the
// background and bit 7 is blink. PC colours have red and blue swapped against ANSI. For 0xCE,
// foreground 6 with the bright bit gives 93, background 4 gives 41, and the top bit adds 5. The
// leading 0 clears what the previous attribute left on, such as blink.
TEST(ScreenRendererAttributes, MapThePcColoursToSgr) {
  const struct {
    std::uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},    // grey on black
      {0x00, "\x1b[0;30;40m"},    // black on black
      {0x01, "\x1b[0;34;40m"},    // blue: PC 1 is ANSI 4
      {0x02, "\x1b[0;32;40m"},    // green
      {0x03, "\x1b[0;36;40m"},    // cyan: PC 3 is ANSI 6
      {0x04, "\x1b[0;31;40m"},    // red: PC 4 is ANSI 1
      {0x05, "\x1b[0;35;40m"},    // magenta
      {0x06, "\x1b[0;33;40m"},    // brown: PC 6 is ANSI 3
      {0x08, "\x1b[0;90;40m"},    // dark grey: bright black
      {0x09, "\x1b[0;94;40m"},    // bright blue
      {0x0C, "\x1b[0;91;40m"},    // bright red
      {0x0E, "\x1b[0;93;40m"},    // yellow
      {0x0F, "\x1b[0;97;40m"},    // white
      {0x10, "\x1b[0;30;44m"},    // blue background
      {0x1F, "\x1b[0;97;44m"},    // white on blue
      {0x40, "\x1b[0;30;41m"},    // red background
      {0x60, "\x1b[0;30;43m"},    // brown background
      {0x70, "\x1b[0;30;47m"},    // black on grey
      {0x87, "\x1b[0;37;40;5m"},  // blink
      {0xCE, "\x1b[0;93;41;5m"},  // blinking yellow on red
      {0xFF, "\x1b[0;97;47;5m"},  // everything set: bright is foreground only
  };
  for (const auto& c : cases) {
    // Without the cast the byte would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.attribute));
    EXPECT_EQ(AttributeSgr(c.attribute), c.sgr);
  }
}

TEST(ScreenRendererFrames, FirstFrameDrawsEverythingAndAnUnchangedOneNothing) {
  ScreenRenderer renderer;
  VideoBuffer buffer;
  EXPECT_EQ(renderer.Render(buffer), BlankFullFrame(80, 25));
  EXPECT_EQ(renderer.Render(buffer), "");

  // Makes the renderer forget what the terminal shows, so the same buffer is cleared and drawn in
  // full again.
  renderer.Invalidate();
  EXPECT_EQ(renderer.Render(buffer), BlankFullFrame(80, 25));
  EXPECT_EQ(renderer.Render(buffer), "");
}

TEST(ScreenRendererFrames, FirstFrameCarriesTheCellsAndTheCursor) {
  ScreenRenderer renderer;
  VideoBuffer buffer;
  buffer.At(0, 0) = Cell{'A', 0x0E};
  buffer.At(1, 0) = Cell{'B', 0x0E};
  buffer.SetCursor(3, 1);
  // AB and 78 spaces fill the 80 columns. The spaces need the grey colours back, and the rows
  // below then go without any colour sequence.
  std::string expected = std::string(kWrapOff) + "\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;93;40mAB" +
                         "\x1b[0;37;40m" + std::string(78, ' ');
  for (int row = 2; row <= 25; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1H" + std::string(80, ' ');
  }
  // Column 3, row 1 of the buffer becomes row 2, column 4 on the terminal.
  expected += std::string(kWrapOn) + "\x1b[2;4H";
  EXPECT_EQ(renderer.Render(buffer), expected);
}

// A move is left out when the cursor already stands at the cell, and a colour sequence when its
// attribute is already in force, here 0x07. A frame that only moves the cursor has no autowrap
// switches around it.
TEST(ScreenRendererFrames, ChangesAfterABlankFrameDrawOnlyWhatChanged) {
  // Each change is made to a blank screen already drawn, with the cursor at the top left.
  const struct {
    const char* name;
    std::function<void(VideoBuffer&)> change;
    std::string bytes;
  } cases[] = {
      {"one cell",
       [](VideoBuffer& b) {
         b.At(4, 2) = Cell{'X', 0x07};
       },
       "\x1b[?7l\x1b[3;5HX\x1b[?7h\x1b[1;1H"},
      {"a cell where the cursor is needs no move",
       [](VideoBuffer& b) {
         b.At(0, 0) = Cell{'A', 0x07};
         b.At(1, 0) = Cell{'B', 0x07};
       },
       "\x1b[?7lAB\x1b[?7h\x1b[1;1H"},
      {"cells apart move between them",
       [](VideoBuffer& b) {
         // The three unchanged cells between are skipped by a move, not written again.
         b.At(1, 0) = Cell{'A', 0x07};
         b.At(5, 0) = Cell{'B', 0x07};
       },
       "\x1b[?7l\x1b[1;2HA\x1b[1;6HB\x1b[?7h\x1b[1;1H"},
      {"an attribute change alone", [](VideoBuffer& b) { b.At(0, 1).attribute = 0x1F; },
       "\x1b[?7l\x1b[2;1H\x1b[0;97;44m \x1b[?7h\x1b[1;1H"},
      {"bright foreground",
       [](VideoBuffer& b) {
         b.At(2, 0) = Cell{'Y', 0x0E};
       },
       "\x1b[?7l\x1b[1;3H\x1b[0;93;40mY\x1b[?7h\x1b[1;1H"},
      {"blink",
       [](VideoBuffer& b) {
         b.At(2, 0) = Cell{'!', 0x8C};
       },
       "\x1b[?7l\x1b[1;3H\x1b[0;91;40;5m!\x1b[?7h\x1b[1;1H"},
      {"background",
       [](VideoBuffer& b) {
         b.At(2, 0) = Cell{'r', 0x47};
       },
       "\x1b[?7l\x1b[1;3H\x1b[0;37;41mr\x1b[?7h\x1b[1;1H"},
      {"one SGR for a run of one attribute",
       [](VideoBuffer& b) {
         b.At(0, 0) = Cell{'A', 0x30};
         b.At(1, 0) = Cell{'B', 0x30};
       },
       "\x1b[?7l\x1b[0;30;46mAB\x1b[?7h\x1b[1;1H"},
      {"back to the old attribute",
       [](VideoBuffer& b) {
         // The terminal starts in 0x07, but the A changes that, so the B has to ask for it again.
         b.At(0, 0) = Cell{'A', 0x1F};
         b.At(1, 0) = Cell{'B', 0x07};
       },
       "\x1b[?7l\x1b[0;97;44mA\x1b[0;37;40mB\x1b[?7h\x1b[1;1H"},
      {"box drawing C4", [](VideoBuffer& b) { b.At(0, 0).character = 0xC4; },
       "\x1b[?7l\xE2\x94\x80\x1b[?7h\x1b[1;1H"},  // ─ U+2500
      {"double corner C9", [](VideoBuffer& b) { b.At(0, 0).character = 0xC9; },
       "\x1b[?7l\xE2\x95\x94\x1b[?7h\x1b[1;1H"},  // ╔ U+2554
      {"control glyph 01", [](VideoBuffer& b) { b.At(0, 0).character = 0x01; },
       "\x1b[?7l\xE2\x98\xBA\x1b[?7h\x1b[1;1H"},  // ☺ U+263A
      {"control glyph 1B", [](VideoBuffer& b) { b.At(0, 0).character = 0x1B; },
       "\x1b[?7l\xE2\x86\x90\x1b[?7h\x1b[1;1H"},  // ← U+2190, never an escape
      {"control glyph 1F", [](VideoBuffer& b) { b.At(0, 0).character = 0x1F; },
       "\x1b[?7l\xE2\x96\xBC\x1b[?7h\x1b[1;1H"},  // ▼ U+25BC
      {"house 7F", [](VideoBuffer& b) { b.At(0, 0).character = 0x7F; },
       "\x1b[?7l\xE2\x8C\x82\x1b[?7h\x1b[1;1H"},  // ⌂ U+2302
      {"byte 9B is a cent sign, no CSI", [](VideoBuffer& b) { b.At(0, 0).character = 0x9B; },
       "\x1b[?7l\xC2\xA2\x1b[?7h\x1b[1;1H"},
      {"byte FF", [](VideoBuffer& b) { b.At(0, 0).character = 0xFF; },
       "\x1b[?7l\xC2\xA0\x1b[?7h\x1b[1;1H"},  // no-break space
      {"byte 00 shows as a space", [](VideoBuffer& b) { b.At(0, 0).character = 0x00; },
       "\x1b[?7l \x1b[?7h\x1b[1;1H"},
      {"the cursor alone", [](VideoBuffer& b) { b.SetCursor(10, 5); }, "\x1b[6;11H"},
      {"the cursor kept on the screen", [](VideoBuffer& b) { b.SetCursor(80, 25); }, "\x1b[25;80H"},
      {"the cursor after the changed cell",
       [](VideoBuffer& b) {
         // Writing column 6 leaves the cursor at column 7, just where the buffer wants it, so no
         // final move follows.
         b.At(6, 3) = Cell{'c', 0x07};
         b.SetCursor(7, 3);
       },
       "\x1b[?7l\x1b[4;7Hc\x1b[?7h"},
      {"the last cell leaves the cursor unknown",
       [](VideoBuffer& b) {
         // After the last column the cursor cannot be relied on to be in a known place, so the
         // move is sent although it names the cell just written.
         b.At(79, 24) = Cell{'Z', 0x07};
         b.SetCursor(79, 24);
       },
       "\x1b[?7l\x1b[25;80HZ\x1b[?7h\x1b[25;80H"},
      {"a run over the end of a row moves to the next",
       [](VideoBuffer& b) {
         b.At(79, 0) = Cell{'A', 0x07};
         b.At(0, 1) = Cell{'B', 0x07};
       },
       "\x1b[?7l\x1b[1;80HA\x1b[2;1HB\x1b[?7h\x1b[1;1H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenRenderer renderer;
    VideoBuffer buffer;
    // Puts the blank screen on record; otherwise the next call would return a full first frame.
    renderer.Render(buffer);
    c.change(buffer);
    EXPECT_EQ(renderer.Render(buffer), c.bytes);
    // An empty second answer shows that the change was recorded as sent.
    EXPECT_EQ(renderer.Render(buffer), "");
  }
}

TEST(ScreenRendererFrames, ColoursAndCursorCarryOverBetweenFrames) {
  ScreenRenderer renderer;
  VideoBuffer buffer;
  renderer.Render(buffer);
  buffer.At(0, 0) = Cell{'A', 0x1F};
  buffer.SetCursor(1, 0);
  // The cursor was left at the top left, so the A needs no move before it, and it ends in column 1
  // as asked.
  EXPECT_EQ(renderer.Render(buffer), "\x1b[?7l\x1b[0;97;44mA\x1b[?7h");
  // The terminal still has white on blue and the cursor right of the A.
  buffer.At(1, 0) = Cell{'B', 0x1F};
  buffer.SetCursor(2, 0);
  EXPECT_EQ(renderer.Render(buffer), "\x1b[?7lB\x1b[?7h");
}

// Redraw takes no buffer: it works from the renderer's own record of the last frame, and before
// the first frame there is none to repeat.
TEST(ScreenRendererFrames, RedrawRepeatsTheLastFrameInFull) {
  ScreenRenderer renderer;
  EXPECT_EQ(renderer.Redraw(), "");
  VideoBuffer buffer;
  renderer.Render(buffer);
  buffer.At(0, 0).attribute = 0x1F;
  renderer.Render(buffer);
  // Must equal what a new renderer sends for the same buffer, clearing included, since nothing on
  // the terminal can be assumed.
  const std::string redrawn = renderer.Redraw();
  ScreenRenderer fresh;
  EXPECT_EQ(redrawn, fresh.Render(buffer));
  // The redraw leaves the record up to date, so the unchanged buffer costs nothing afterwards.
  EXPECT_EQ(renderer.Render(buffer), "");
}

TEST(ScreenRendererFrames, ASmallTerminalGetsOnlyTheCellsItShows) {
  ScreenRenderer renderer;
  renderer.SetVisibleSize(40, 10);
  VideoBuffer buffer;
  EXPECT_EQ(renderer.Render(buffer), BlankFullFrame(40, 10));

  buffer.At(50, 3) = Cell{'x', 0x07};  // beyond the right edge
  buffer.At(5, 20) = Cell{'y', 0x07};  // below the bottom
  EXPECT_EQ(renderer.Render(buffer), "");
  buffer.At(39, 9) = Cell{'z', 0x07};
  // The cursor lies outside the 40 by 10 cells shown, so it is put at the nearest visible cell,
  // row 10, column 40.
  buffer.SetCursor(60, 20);
  EXPECT_EQ(renderer.Render(buffer), "\x1b[?7l\x1b[10;40Hz\x1b[?7h\x1b[10;40H");

  // Grown back, the terminal gets everything again, the hidden cells too.
  renderer.SetVisibleSize(200, 60);
  // The x written while hidden at column 50, row 3 now appears after 50 spaces in terminal row 4.
  // The terminal is larger than the buffer, whose last row is 25.
  const std::string full = renderer.Render(buffer);
  EXPECT_NE(full.find("\x1b[25;1H"), std::string::npos);
  EXPECT_NE(full.find("\x1b[4;1H" + std::string(50, ' ') + "x"), std::string::npos);
  // Both sizes show the whole buffer, so going from 200 by 60 to 80 by 25 needs no new drawing.
  renderer.SetVisibleSize(80, 25);
  EXPECT_EQ(renderer.Render(buffer), "");
}

// The limit lies at 33 ms, which makes about 30 frames a second: 32 ms is still held and 33 ms is
// due. An urgent frame is due at once, even at 0 ms.
TEST(ScreenRendererPacing, HoldsOrdinaryFramesToAboutThirtyASecond) {
  const FramePacer::TimePoint start{1s};
  FramePacer fresh;
  EXPECT_TRUE(fresh.Due(start, false)) << "the first frame is never held";

  const struct {
    std::chrono::milliseconds since;
    bool urgent;
    bool due;
  } cases[] = {
      {0ms, false, false},  {10ms, false, false}, {32ms, false, false}, {33ms, false, true},
      {100ms, false, true}, {0ms, true, true},    {10ms, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.since.count() << " ms, urgent " << c.urgent);
    FramePacer pacer;
    // The wait is measured from this call; without it the pacer would count as fresh and let every
    // row through.
    pacer.Drawn(start);
    EXPECT_EQ(pacer.Due(start + c.since, c.urgent), c.due);
  }
}

}  // namespace
}  // namespace nimb
