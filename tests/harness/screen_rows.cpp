/*
 * Turns cells into rows of text and compares screens, passing when they agree and otherwise
 * building a message that shows where they differ. Rows are compared after both sides are trimmed
 * and made equally long; cells are compared as they are, colours and blink included, and turned
 * into rows just for the message.
 */
#include "harness/screen_rows.h"

#include "support/cp437.h"

namespace nimb::test {

namespace {

std::string WithoutTrailingBlanks(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

}  // namespace

ScreenRows Trimmed(ScreenRows rows, std::size_t count) {
  // Missing rows become empty ones and rows beyond `count` are dropped.
  rows.resize(count);
  for (std::string& row : rows) row = WithoutTrailingBlanks(row);
  return rows;
}

ScreenRows RowsOf(const ScreenCells& cells) {
  ScreenRows rows;
  // 2000 cells give 25 rows; a last row that is not full ends where the cells do.
  for (std::size_t start = 0; start < cells.size(); start += kTerminalColumns) {
    std::string row;
    for (std::size_t i = start; i < start + kTerminalColumns && i < cells.size(); ++i) {
      AppendUtf8(row, cells[i].character);
    }
    rows.push_back(WithoutTrailingBlanks(row));
  }
  return rows;
}

::testing::AssertionResult SameRows(const char* expectedText, const char* actualText,
                                    const ScreenRows& expected, const ScreenRows& actual) {
  // The longer side sets the count, so an extra row that isn't blank shows up as a difference: 24
  // rows against 25 compare as 25.
  const ScreenRows want = Trimmed(expected, std::max(expected.size(), actual.size()));
  const ScreenRows got = Trimmed(actual, want.size());
  if (want == got) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << actualText << " is not the screen " << expectedText << ":";
  for (std::size_t row = 0; row < want.size(); ++row) {
    if (want[row] == got[row]) continue;
    // The padding puts the two brackets under each other: row 7 takes 8 blanks before `seen`, row
    // 12 takes 9.
    failure << "\n  row " << row + 1 << " expected [" << want[row] << "]\n"
            << std::string(std::to_string(row + 1).size() + 7, ' ') << "seen     [" << got[row]
            << "]";
  }
  failure << "\n  the screen seen:";
  for (std::size_t row = 0; row < got.size(); ++row) {
    failure << "\n  " << (row + 1 < 10 ? " " : "") << row + 1 << " [" << got[row] << "]";
  }
  return failure;
}

namespace {

std::string Describe(const ScreenCell& cell) {
  std::string text = "'";
  AppendUtf8(text, cell.character);
  text += "' colour " + std::to_string(cell.foreground) + " on " + std::to_string(cell.background);
  if (cell.blink) text += " blinking";
  return text;
}

}  // namespace

::testing::AssertionResult SameCells(const char* expectedText, const char* actualText,
                                     const ScreenCells& expected, const ScreenCells& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << actualText << " does not show what " << expectedText << " shows:";
  // The loops below index both screens by the same i, so unequal sizes end here.
  if (expected.size() != actual.size()) {
    return failure << " " << actual.size() << " cells, not " << expected.size();
  }
  const ScreenRows wantRows = RowsOf(expected);
  const ScreenRows gotRows = RowsOf(actual);
  for (std::size_t start = 0; start < expected.size(); start += kTerminalColumns) {
    for (std::size_t i = start; i < start + kTerminalColumns && i < expected.size(); ++i) {
      if (expected[i] == actual[i]) continue;
      // Cell 165 lies in the row starting at 160, so it is reported as row 3 column 6.
      const std::size_t row = start / kTerminalColumns;
      failure << "\n  row " << row + 1 << " column " << i - start + 1 << ": "
              << Describe(expected[i]) << ", seen " << Describe(actual[i]) << "\n    ["
              << wantRows[row] << "]\n    [" << gotRows[row] << "]";
      break;
    }
  }
  return failure;
}

ScreenCells TopRows(ScreenCells cells, int rows) {
  // Never grows the screen: 2 rows keep at most 160 cells.
  cells.resize(std::min(cells.size(), static_cast<std::size_t>(rows * kTerminalColumns)));
  return cells;
}

}  // namespace nimb::test
