// ReplayScreen: a caller who has seen nothing gets the local rows 1 to 23 (all but their last
// cell), with the colour and the cursor left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "harness/art_files.h"
#include "harness/call_rig.h"
#include "harness/caller_screen.h"
#include "harness/temp_dir.h"
#include "markup/replay_screen.h"
#include "support/cp437.h"

namespace nimb::test {
namespace {

constexpr int kReplayedRows = 23;
using ReplayedCells = std::array<Cell, kScreenColumns * kReplayedRows>;

ReplayedCells Snapshot(const CallRig& d) {
  ReplayedCells cells;
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    cells[i] = d.Video.At(i % kScreenColumns, i / kScreenColumns);
  }
  return cells;
}

// The first cell (of rows 1 to 23, without the last) where the caller sees something else than
// the local screen showed; empty when they agree. The colour of a blank is not seen, its
// background is.
std::string FirstDifference(const ReplayedCells& local, const CallerScreen& caller) {
  for (int i = 0; i + 1 < static_cast<int>(local.size()); ++i) {
    const int column = i % kScreenColumns;
    const int row = i / kScreenColumns;
    const Cell cell = local[i];
    const ScreenCell got = caller.At(column, row);
    const char32_t character = kCp437Text[cell.character];
    const int foreground = kAnsiColourOrder[cell.attribute & 7] + ((cell.attribute & 8) ? 8 : 0);
    const int background = kAnsiColourOrder[(cell.attribute >> 4) & 7];
    const bool blank = character == U' ';
    const bool blink = (cell.attribute & 0x80) != 0;
    if (got.character != character || got.background != background ||
        (!blank && (got.foreground != foreground || got.blink != blink))) {
      return "column " + std::to_string(column + 1) + " row " + std::to_string(row + 1) +
             ": caller row [" + caller.RowText(row) + "]";
    }
  }
  return {};
}

class ReplayScreenTest : public ::testing::Test, public CallRig {
 protected:
  // Replays what the door shows locally to a caller whose screen is new, and checks the picture,
  // the cursor and the colour the caller is left with.
  void ReplayAndCompare(CallRig& d) {
    const ReplayedCells local = Snapshot(d);
    const int column = d.Console.WhereX();
    const int row = d.Console.WhereY();
    const std::uint8_t sentAttr = d.Terminal.SentAttr;
    Sent();
    sim.line.sent.clear();
    d.Replay.ReplayScreen();
    CallerScreen caller;
    caller.Feed(Sent());
    EXPECT_EQ(FirstDifference(local, caller), "");
    EXPECT_EQ(d.Terminal.SentAttr, sentAttr);
    EXPECT_EQ(d.Console.WhereX(), column);
    EXPECT_EQ(d.Console.WhereY(), row);
    EXPECT_EQ(caller.CursorColumn() + 1, column);
    EXPECT_EQ(caller.CursorRow() + 1, row);
  }
};

// Runs of every kind the replay writes in its own way: single cells, short runs, blanks on black
// (jumped over), blanks on a colour, long runs, full rows, the last cell of row 23.
TEST_F(ReplayScreenTest, RunsOfEveryKind) {
  RunCall([&](CallRig& d) {
    auto put = [&](int column, int row, std::string_view text, std::uint8_t attr) {
      for (char c : text) d.Video.At(column++, row) = Cell{static_cast<std::uint8_t>(c), attr};
    };
    put(0, 0, "A", 0x1E);
    put(1, 0, "BB", 0x07);
    put(3, 0, "CCCC", 0x4F);
    put(7, 0, "    ", 0x07);  // four blanks on black: jumped over
    put(11, 0, "DDDDDDDDDD", 0x8A);
    put(21, 0, "     ", 0x17);  // blanks on blue are written
    put(0, 1, std::string(80, '\xDB'), 0x0C);
    put(0, 2, std::string(80, '\xC4'), 0x02);
    put(70, 4, "end of row", 0x70);
    put(0, 22, std::string(79, '='), 0x0B);
    put(79, 22, "!", 0x0B);  // not replayed: it would scroll under the status line
    d.Video.SetCursor(12, 5);
    d.Console.TextAttr = d.Terminal.SentAttr = 0x1F;
    d.Video.Touch();
    ReplayAndCompare(d);
  });
}

TEST_F(ReplayScreenTest, CarriesItsCodesWhileTheDoorHasThemOff) {
  RunCall([&](CallRig& d) {
    d.Options.BacktickCodesOn = false;
    d.Out.Write("plain words");
    ReplayAndCompare(d);
    EXPECT_FALSE(d.Options.BacktickCodesOn) << "the door's setting is put back";
  });
}

// The screens that the replay can carry: the picture part of the file (before any end-of-file
// mark) holds no grave accent and no control byte but ESC, CR and LF. All the fixtures that
// qualify, and the first dozen such files of the corpus.
std::vector<ArtFile> ReplayableScreens() {
  std::vector<ArtFile> files;
  int fromCorpus = 0;
  for (const ArtFile& file : ArtFiles({".ans"})) {
    std::string text = ReadFile(file.path);
    text.resize(std::min(text.find('\x1A'), text.size()));
    const bool carried = std::none_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte == '`' || (byte < 0x20 && byte != 0x1B && byte != '\r' && byte != '\n');
    });
    if (!carried || text.empty()) continue;
    const bool corpus = file.testName.starts_with("corpus_");
    if (corpus && ++fromCorpus > 12) continue;
    files.push_back(file);
  }
  return files;
}

class ReplayScreenArtTest : public ReplayScreenTest,
                            public ::testing::WithParamInterface<ArtFile> {};

TEST_P(ReplayScreenArtTest, CallerSeesTheLocalScreen) {
  std::string text = ReadFile(GetParam().path);
  text.resize(std::min(text.find('\x1A'), text.size()));
  RunCall([&](CallRig& d) {
    d.Screen.ClearScreen();
    d.Device.Ansi().Feed(text);
    ReplayAndCompare(d);
  });
}

INSTANTIATE_TEST_SUITE_P(Art, ReplayScreenArtTest, ::testing::ValuesIn(ReplayableScreens()),
                         ArtFileTestName());

// The fixtures hold screens the replay can carry, so the test above never runs on none.
TEST(ReplayScreenFixtures, AreThere) {
  const auto screens = ReplayableScreens();
  EXPECT_TRUE(std::any_of(screens.begin(), screens.end(), [](const ArtFile& file) {
    return file.testName.starts_with("fixture_");
  }));
}

}  // namespace
}  // namespace nimb::test
