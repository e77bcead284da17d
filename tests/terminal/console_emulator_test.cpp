// The local console: a teletype on the video buffer inside a window.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "terminal/console_emulator.h"

namespace nimb {
namespace {

class CountingScreen final : public LocalScreen {
 public:
  void Present(const VideoBuffer&, bool) override {}
  void Bell() override { ++bells; }
  int bells = 0;
};

struct ConsoleEmulatorTest : ::testing::Test {
  // Reads a zero-based row of the buffer without its trailing blanks; for a blank row the search
  // gives npos, and npos + 1 wraps to 0, so the result is empty.
  std::string Row(int row) {
    std::string text;
    for (int x = 0; x < kScreenColumns; ++x) text += static_cast<char>(video.At(x, row).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  VideoBuffer video;
  CountingScreen screen;
  ConsoleEmulator console{video, screen};
};

TEST_F(ConsoleEmulatorTest, ControlsAndWrapping) {
  console.TextAttr = 0x1E;
  // Backspace moves without erasing, so c replaces b; after the CR, X replaces a, which leaves
  // "Xc", and the LF then goes down from column 2.
  console.Write("ab\bc\rX\n\a");
  EXPECT_EQ(Row(0), "Xc");
  EXPECT_EQ(video.At(0, 0).attribute, 0x1E);
  EXPECT_EQ(screen.bells, 1);
  // LF keeps the column, as the PC console does.
  EXPECT_EQ(console.WhereX(), 2);
  EXPECT_EQ(console.WhereY(), 2);
  // Starts at column 2, so 79 letters fill the row up to column 80 and the z wraps.
  console.Write(std::string(79, 'w') + "z");
  EXPECT_EQ(Row(1), " " + std::string(79, 'w'));
  EXPECT_EQ(Row(2), "z");
}

TEST_F(ConsoleEmulatorTest, ScrollsInsideTheWindowOnly) {
  console.Write("outside");
  // Columns 10-20 and rows 5-7: 11 cells wide and three rows high, so the fourth line pushes "one"
  // out.
  console.SetWindow(10, 5, 20, 7);
  EXPECT_EQ(console.WhereX(), 1);
  console.Write("one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(Row(0), "outside");
  EXPECT_EQ(Row(4), "         two");
  EXPECT_EQ(Row(5), "         three");
  EXPECT_EQ(Row(6), "         four");
  EXPECT_EQ(Row(7), "");
  // A text longer than the window's width wraps at its right edge.
  console.Write("\r\n" + std::string(12, 'x'));
  EXPECT_EQ(Row(4), "         four");
  EXPECT_EQ(Row(5), "         xxxxxxxxxxx");
  EXPECT_EQ(Row(6), "         x");
  EXPECT_EQ(console.WhereX(), 2);
}

TEST_F(ConsoleEmulatorTest, MovesOutsideTheWindowAreIgnored) {
  console.SetWindow(1, 1, 80, 23);
  console.GotoXY(5, 5);
  console.GotoXY(81, 1);
  console.GotoXY(1, 24);
  console.GotoXY(0, 3);
  EXPECT_EQ(console.WhereX(), 5);
  EXPECT_EQ(console.WhereY(), 5);
  console.SetWindow(0, 1, 80, 25);  // refused
  EXPECT_EQ(console.WindowLeft(), 1);
  EXPECT_EQ(console.WindowBottom(), 23);
}

TEST_F(ConsoleEmulatorTest, ClearInsertAndDelete) {
  for (int row = 1; row <= 4; ++row) {
    console.GotoXY(1, row);
    console.Write(std::string(1, static_cast<char>('0' + row)) + "line");
  }
  console.GotoXY(3, 2);
  console.ClearToEndOfLine();
  EXPECT_EQ(Row(1), "2l");
  console.GotoXY(1, 2);
  // Opens a blank row at the cursor and pushes "2l" down; the two deletions then remove the blank
  // row and "2l", which brings "3line" up.
  console.InsertLine();
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "2l");
  console.DeleteLine();
  console.DeleteLine();
  EXPECT_EQ(Row(1), "3line");
  console.TextAttr = 0x40;
  console.ClearWindow();
  // Zero-based, the bottom right cell: the clear reaches the whole window and uses the current
  // attribute.
  EXPECT_EQ(video.At(79, 24), (Cell{' ', 0x40}));
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 1);
}

}  // namespace
}  // namespace nimb
