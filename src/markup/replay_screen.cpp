#include "markup/replay_screen.h"

#include <array>
#include <string>

#include "board/door_options.h"
#include "support/text_output.h"
#include "terminal/console_emulator.h"
#include "terminal/screen_control.h"
#include "terminal/terminal_state.h"

namespace nimb {

namespace {

// Rows 1 to 23 without their last cell: writing it would scroll the screen under a status line.
constexpr int kReplayedCells = 23 * kScreenColumns - 1;
constexpr int kLongestRun = 253;
// Output is written in pieces once it is longer than this.
constexpr std::size_t kWriteAbove = 100;

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

}  // namespace

void ScreenReplay::ReplayScreen() {
  // The replay is made of backtick codes: they are carried out even where a door has switched
  // them off, and the option is put back however the replay ends.
  struct RestoreOption {
    bool& option;
    bool saved;
    ~RestoreOption() { option = saved; }
  } restore{parts_.options.BacktickCodesOn, parts_.options.BacktickCodesOn};
  parts_.options.BacktickCodesOn = true;
  const int column = parts_.console.WhereX();
  const int row = parts_.console.WhereY();
  const std::uint8_t sentAttr = parts_.terminal.SentAttr;
  std::array<Cell, kReplayedCells> cells;
  for (int i = 0; i < kReplayedCells; ++i) {
    cells[i] = parts_.console.Video().At(i % kScreenColumns, i / kScreenColumns);
  }

  parts_.screen.ClearScreen();
  parts_.out.Write("`a7:");
  std::uint8_t colour = 7;
  std::string out;
  int run = 0;
  for (int i = 0; i < kReplayedCells; ++i) {
    const Cell cell = cells[i];
    ++run;
    const bool rowEnd = i % kScreenColumns == kScreenColumns - 1;
    const bool last = i == kReplayedCells - 1;
    if (!(last || cells[i + 1] != cell || run == kLongestRun || rowEnd)) continue;
    if (cell.attribute != colour) {
      out += "`a";
      AppendNumber(out, cell.attribute);
      out += ':';
      colour = cell.attribute;
    }
    const char c = static_cast<char>(cell.character);
    if (run == 1) {
      out += c;
    } else if (run > 3 && c == ' ' && (cell.attribute & 0x70) == 0) {
      // Blanks on black are skipped: a jump to the cell after the run.
      out += "`g";
      AppendNumber(out, (i + 1) % kScreenColumns + 1);
      out += ',';
      AppendNumber(out, (i + 1) / kScreenColumns + 1);
      out += ':';
    } else if (run < 5) {
      out.append(static_cast<std::size_t>(run), c);
    } else {
      out += "`d";
      AppendNumber(out, cell.character);
      out += ',';
      AppendNumber(out, run);
      out += ':';
    }
    if (rowEnd) {
      out += "`g1,1:`y";
      AppendNumber(out, i / kScreenColumns + 2);
      out += ':';
    }
    if (out.size() > kWriteAbove) {
      parts_.out.Write(out);
      out.clear();
    }
    run = 0;
  }
  out += "`a";
  AppendNumber(out, sentAttr);
  out += ":`g";
  AppendNumber(out, column);
  out += ',';
  AppendNumber(out, row);
  out += ':';
  parts_.out.Write(out);
}

}  // namespace nimb
