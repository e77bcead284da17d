// Whole screens in tests: what a terminal shows, as rows of text (UTF-8, trailing blanks
// removed) and as cells with their colours, compared against a table of the expected rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimb::test {

inline constexpr int kTerminalColumns = 80;
inline constexpr int kTerminalRows = 25;

using ScreenRows = std::vector<std::string>;

// One cell as a terminal shows it; colours are ANSI indices (bright foregrounds 8-15).
struct ScreenCell {
  char32_t character = U' ';
  int foreground = 7;
  int background = 0;
  bool blink = false;
  bool operator==(const ScreenCell&) const = default;
};

// Row after row, kTerminalColumns cells each.
using ScreenCells = std::vector<ScreenCell>;

// The rows as the table writes them: trailing blanks removed, as many rows as `count`.
ScreenRows Trimmed(ScreenRows rows, std::size_t count = kTerminalRows);
// The text of the cells' rows.
ScreenRows RowsOf(const ScreenCells& cells);

// For EXPECT_PRED_FORMAT2(SameRows, expected, actual): every row that differs, and the whole
// screen that was seen, so a failure shows where the picture went wrong.
::testing::AssertionResult SameRows(const char* expectedText, const char* actualText,
                                    const ScreenRows& expected, const ScreenRows& actual);

// For EXPECT_PRED_FORMAT2(SameCells, expected, actual): the same characters in the same colours;
// the message names each row that differs and its first differing cell.
::testing::AssertionResult SameCells(const char* expectedText, const char* actualText,
                                     const ScreenCells& expected, const ScreenCells& actual);

// The first `rows` rows of a screen.
ScreenCells TopRows(ScreenCells cells, int rows);

}  // namespace nimb::test
