// The benches' second art generator and the count of what art holds: the counts are a
// terminal's reading of the bytes, and the generator gives the same bytes for a seed and the
// densities it states.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "bench_inputs.h"

namespace nimb::bench {
namespace {

struct DensityCase {
  const char* name;
  std::string art;
  std::size_t colourChanges;
  std::size_t cursorMoves;
  std::size_t clears;
  std::size_t glyphs;
  std::size_t highGlyphs;
  std::size_t longestGlyphRun;
};

TEST(ArtDensity, CountsSequencesByKindAndGlyphsAsATerminalReadsThem) {
  const std::vector<DensityCase> cases = {
      {"glyphs and line ends", "ab\r\n\xDB\xB0 \x07", 0, 0, 0, 5, 2, 5},
      {"colour changes end a glyph run", "abc\x1B[1;31mde\x1B[mf", 2, 0, 0, 6, 0, 3},
      {"every cursor move",
       "\x1B[A\x1B[2B\x1B[3C\x1B[D\x1B[E\x1B[F\x1B[5G\x1B[1;1H\x1B[2;2f"
       "\x1B[4d\x1B[s\x1B[u\x1B"
       "7\x1B"
       "8",
       0, 14, 0, 0, 0, 0},
      {"clears", "\x1B[2J\x1B[K\x1B[1K\x1B[J", 0, 0, 4, 0, 0, 0},
      {"private and other sequences are none of these",
       "\x1B[?25l\x1B[?7h\x1B[0c\x1B[6n\x1B"
       "c",
       0, 0, 0, 0, 0, 0},
      {"a sequence cut by a control byte leaves the rest as text", "\x1B[1\r2m", 0, 0, 0, 2, 0, 2},
      {"a sequence cut at the end", "x\x1B[1;3", 0, 0, 0, 1, 0, 1},
      {"DEL is no glyph, the high half is", "\x7F\x80\xFF", 0, 0, 0, 2, 2, 2},
  };
  for (const DensityCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ArtDensity d = DensityOf(c.art);
    EXPECT_EQ(d.bytes, c.art.size());
    EXPECT_EQ(d.colourChanges, c.colourChanges);
    EXPECT_EQ(d.cursorMoves, c.cursorMoves);
    EXPECT_EQ(d.clears, c.clears);
    EXPECT_EQ(d.glyphs, c.glyphs);
    EXPECT_EQ(d.highGlyphs, c.highGlyphs);
    EXPECT_EQ(d.longestGlyphRun, c.longestGlyphRun);
  }
}

TEST(ArtDensity, GivesCountsPerKilobyteAndTheHighShare) {
  std::string art;
  for (int i = 0; i < 256; ++i) art += "\x1B[31m\xDB\xB1z";  // 8 bytes: a colour, three glyphs
  const ArtDensity d = DensityOf(art);
  EXPECT_DOUBLE_EQ(d.PerKilobyte(d.colourChanges), 128.0);
  EXPECT_DOUBLE_EQ(d.HighGlyphShare(), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(DensityOf("").PerKilobyte(0), 0.0);
  EXPECT_DOUBLE_EQ(DensityOf("\x1B[m").HighGlyphShare(), 0.0);
}

TEST(EditorArt, GivesTheSameBytesForASeedAndOthersForAnother) {
  const std::string first = EditorArt(7).Write(64 * 1024);
  EXPECT_GE(first.size(), 64u * 1024);
  EXPECT_EQ(EditorArt(7).Write(64 * 1024), first);
  EXPECT_NE(EditorArt(8).Write(64 * 1024), first);
  // A larger piece from the same seed begins with the smaller one.
  EXPECT_EQ(EditorArt(7).Write(256 * 1024).substr(0, first.size()), first);
}

TEST(EditorArt, HoldsTheDensitiesItStatesForEverySeed) {
  for (const unsigned seed : {1u, 2u, 28u, 12345u}) {
    SCOPED_TRACE(seed);
    const std::string art = EditorArt(seed).Write(512 * 1024);
    const ArtDensity d = DensityOf(art);
    // A colour change before every one to three glyphs: two glyphs a colour on average.
    EXPECT_LE(d.longestGlyphRun, 3u);
    const double glyphsPerColour =
        static_cast<double>(d.glyphs) / static_cast<double>(d.colourChanges);
    EXPECT_GT(glyphsPerColour, 1.9);
    EXPECT_LT(glyphsPerColour, 2.1);
    EXPECT_GT(d.PerKilobyte(d.colourChanges), 60.0);
    EXPECT_GT(d.PerKilobyte(d.cursorMoves), 15.0);
    // A clear for each screen of about 8 KB, and a clear to the end of a third of the rows.
    EXPECT_GT(d.PerKilobyte(d.clears), 0.5);
    EXPECT_NEAR(d.HighGlyphShare(), EditorArt::kHighGlyphTenths / 10.0, 0.02);
    // Every kind of move and clear real art has is there.
    for (const char* form : {R"(\x1B\[[0-9]+C)", R"(\x1B\[[0-9]+;[0-9]+H)", R"(\x1B\[[0-9]A)",
                             R"(\x1B\[[0-9]B)", R"(\x1B\[D)", R"(\x1B\[s)", R"(\x1B\[u)",
                             R"(\x1B\[2J)", R"(\x1B\[K)", R"(\x1B\[0;5;3[0-7];4[0-7]m)"}) {
      SCOPED_TRACE(form);
      EXPECT_TRUE(std::regex_search(art.substr(0, 64 * 1024), std::regex(form)));
    }
  }
}

TEST(EditorArt, KeepsEveryGlyphOnItsScreen) {
  // Followed as a terminal follows it (an 80 x 24 screen, CUF stopping at the edge), no glyph
  // lands below row 24 or in the last column, so no row wraps or scrolls the art away.
  const std::string art = EditorArt(3).Write(256 * 1024);
  int row = 1;
  int column = 1;
  int savedRow = 1;
  int savedColumn = 1;
  for (std::size_t at = 0; at < art.size(); ++at) {
    const char byte = art[at];
    if (byte == '\r') {
      column = 1;
    } else if (byte == '\n') {
      ++row;
    } else if (byte == '\x1B') {
      const std::size_t end = art.find_first_of("ABCDHJKmsu", at);
      ASSERT_NE(end, std::string::npos);
      const std::string parameters = art.substr(at + 2, end - at - 2);
      const int n = parameters.empty() ? 1 : std::atoi(parameters.c_str());
      switch (art[end]) {
        case 'A':
          row -= n;
          break;
        case 'B':
          row += n;
          break;
        case 'C':
          column = std::min(80, column + n);
          break;
        case 'D':
          column -= n;
          break;
        case 'H':
          row = parameters.empty() ? 1 : std::atoi(parameters.c_str());
          column =
              parameters.empty() ? 1 : std::atoi(parameters.c_str() + parameters.find(';') + 1);
          break;
        case 's':
          savedRow = row, savedColumn = column;
          break;
        case 'u':
          row = savedRow, column = savedColumn;
          break;
        default:
          break;
      }
      at = end;
    } else {
      ASSERT_GE(row, 1) << "at byte " << at;
      ASSERT_LE(row, 24) << "at byte " << at;
      ASSERT_GE(column, 1) << "at byte " << at;
      ASSERT_LE(column, 79) << "at byte " << at;
      ++column;
    }
  }
}

}  // namespace
}  // namespace nimb::bench
