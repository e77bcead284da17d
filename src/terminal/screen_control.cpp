/*
 * Keeps the local console and the caller's terminal in step. A colour setter changes the console's
 * attribute, and SyncColour sends the caller the difference from the attribute last sent. Cursor
 * moves and clears change the console and send a matching code through Send, which bypasses the
 * console; for a plain caller, moves and clears to the line's end are text on the standard output
 * instead. Until the door has started, moves and clears stay local. ClearScreen also shows waiting
 * node messages.
 */
#include "terminal/screen_control.h"

#include <algorithm>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/door_state.h"
#include "board/sysop_notes.h"
#include "platform/os.h"
#include "platform/text_reader.h"
#include "support/text.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"
#include "terminal/console_emulator.h"
#include "terminal/key_input.h"
#include "terminal/local_emulation.h"

namespace nimb {

namespace {

constexpr std::uint8_t kBlink = 0x80;
constexpr std::uint8_t kBright = 0x08;

std::string Decimal(int n) {
  return std::to_string(n);
}

}  // namespace

bool ScreenControl::Avatar() const {
  return parts_.caller.AvatarEnabled;
}
// AVATAR wins when the caller's record has both flags set, so the two modes are not true together;
// both false means a plain terminal.
bool ScreenControl::Ansi() const {
  return parts_.caller.AnsiEnabled && !parts_.caller.AvatarEnabled;
}

// The local console does not see these bytes, so whoever calls this must make the same change
// there, or the two sides drift apart.
void ScreenControl::Send(std::string_view bytes) {
  // The caller's terminal ends a sequence the text left open at this code's ESC (an artwork
  // that stops inside one, say); the local screen carries the code out on its own, so its
  // interpreter is told, or it would take the next character written for the end of it.
  if (ansi_ != nullptr && !bytes.empty() && bytes.front() == '\x1B') ansi_->EndSequence();
  parts_.port.SendText(bytes);
}

// Bright and blink are turned off by a full reset, after which the colours are compared with the
// reset state and not with `from`. From 0x0B to 0x03 gives ESC[0;36m: bright goes off, so the
// unchanged colour must be named again after the reset.
std::string ScreenControl::AnsiColour(std::uint8_t from, std::uint8_t to) {
  // Without this, equal attributes would give ESC[m, which terminals take as a reset.
  if (from == to) return {};
  const int foreground = kAnsiColourOrder[to & 7];
  const int background = kAnsiColourOrder[(to >> 4) & 7];
  const bool bright = (to & kBright) != 0;
  const bool blink = (to & kBlink) != 0;
  bool foregroundChanged = (from & 7) != (to & 7);
  bool backgroundChanged = (from & 0x70) != (to & 0x70);
  bool brightChanged = ((from ^ to) & kBright) != 0;
  bool blinkChanged = ((from ^ to) & kBlink) != 0;
  std::string parameters;
  if ((brightChanged && !bright) || (blinkChanged && !blink)) {
    // The reset takes the terminal to grey on black, neither bright nor blinking.
    parameters = "0;";
    foregroundChanged = foreground != 7;
    backgroundChanged = background != 0;
    brightChanged = bright;
    blinkChanged = blink;
  }
  if (brightChanged && bright) parameters += "1;";
  if (blinkChanged && blink) parameters += "5;";
  if (foregroundChanged) parameters += "3" + Decimal(foreground) + ";";
  if (backgroundChanged) parameters += "4" + Decimal(background) + ";";
  if (!parameters.empty()) parameters.pop_back();
  return "\x1B[" + parameters + "m";
}

void ScreenControl::SyncColour() {
  // A reference: the assignment at the end records the colour in the shared state. A plain caller
  // returns before it, and SentAttr stays as it was.
  std::uint8_t& sent = parts_.terminal.SentAttr;
  const std::uint8_t wanted = parts_.console.TextAttr;
  if (sent == wanted) return;
  if (Avatar()) {
    parts_.terminal.AvatarInsertMode = false;
    // From 0x07 to 0x87, ^V^B alone is enough. Other changes send the attribute with bit 7
    // cleared, then ^V^B if blink is wanted, so 0x87 to 0x07 is just ^V^A and 0x07.
    if ((sent | kBlink) == wanted && sent != wanted) {
      Send("\x16\x02");
    } else {
      Send(std::string("\x16\x01") + static_cast<char>(wanted & 0x7F));
      if (wanted & kBlink) Send("\x16\x02");
    }
  } else if (Ansi()) {
    Send(AnsiColour(sent, wanted));
  } else {
    return;
  }
  sent = wanted;
}

void ScreenControl::SetForeground(std::uint8_t colour) {
  // Colours from 16 up mean blink: 20 becomes 0x84, and over a TextAttr of 0x17 the result is
  // 0x94. A colour below 16 turns blink off, as the mask 0x70 keeps the background alone.
  const std::uint8_t c = colour < 16 ? colour : static_cast<std::uint8_t>((colour & 0x0F) | kBlink);
  parts_.console.TextAttr = static_cast<std::uint8_t>((parts_.console.TextAttr & 0x70) | c);
  SyncColour();
}

void ScreenControl::SetBackground(std::uint8_t colour) {
  // The colour is cut to three bits, as a fourth would land on the blink bit: 9 gives background
  // 1.
  parts_.console.TextAttr =
      static_cast<std::uint8_t>((parts_.console.TextAttr & 0x8F) | ((colour & 7) << 4));
  SyncColour();
}

void ScreenControl::SetDim() {
  parts_.console.TextAttr = static_cast<std::uint8_t>(parts_.console.TextAttr & ~kBright);
  SyncColour();
}

void ScreenControl::SetBright() {
  parts_.console.TextAttr = static_cast<std::uint8_t>(parts_.console.TextAttr | kBright);
  SyncColour();
}

// Collects the forms that fit and takes the shortest. From row 5 to 6 in column 10, ESC[6;10H has
// 7 bytes and ESC[1B has 4, so the second wins. The first candidate has no condition, so the list
// is not empty when its minimum is read.
std::string ScreenControl::AnsiMove(int fromColumn, int fromRow, int toColumn, int toRow) {
  std::vector<std::string> candidates;
  candidates.push_back("\x1B[" + Decimal(toRow) + ";" + Decimal(toColumn) + "H");
  if (toColumn == 1) candidates.push_back("\x1B[" + Decimal(toRow) + "H");
  if (toRow == 1) candidates.push_back("\x1B[;" + Decimal(toColumn) + "H");
  if (toColumn == 1 && toRow == 1) candidates.push_back("\x1B[H");
  if (toColumn == fromColumn && toRow != fromRow) {
    candidates.push_back("\x1B[" + Decimal(std::abs(toRow - fromRow)) +
                         (toRow < fromRow ? "A" : "B"));
  }
  if (toRow == fromRow && toColumn != fromColumn) {
    candidates.push_back("\x1B[" + Decimal(std::abs(toColumn - fromColumn)) +
                         (toColumn < fromColumn ? "D" : "C"));
  }
  // The shortest; the earlier one on equal length.
  return *std::min_element(candidates.begin(), candidates.end(),
                           [](const auto& a, const auto& b) { return a.size() < b.size(); });
}

void ScreenControl::MoveCursor(std::uint8_t column, std::uint8_t row) {
  ConsoleEmulator& console = parts_.console;
  if (!parts_.state.DoorStarted) {
    console.GotoXY(column, row);
    return;
  }
  const int toColumn = std::clamp<int>(column, 1, kScreenColumns);
  const int toRow = std::clamp<int>(row, 1, parts_.terminal.LastRow());
  // The local cursor stands for the caller's as well, so the relative steps below are right only
  // while both sides agree.
  const int fromColumn = console.WhereX();
  const int fromRow = console.WhereY();
  if (fromColumn == toColumn && fromRow == toRow) return;
  if (Avatar()) {
    parts_.terminal.AvatarInsertMode = false;
    if (toColumn == fromColumn && toRow == fromRow + 1) {
      Send("\x16\x04");
    } else if (toColumn == fromColumn && toRow == fromRow - 1) {
      Send("\x16\x03");
    } else if (toRow == fromRow && toColumn == fromColumn + 1) {
      Send("\x16\x06");
    } else if (toRow == fromRow && toColumn == fromColumn - 1) {
      Send("\x16\x05");
    } else {
      Send(std::string("\x16\x08") + static_cast<char>(toRow) + static_cast<char>(toColumn));
    }
    console.GotoXY(toColumn, toRow);
  } else if (Ansi()) {
    Send(AnsiMove(fromColumn, fromRow, toColumn, toRow));
    console.GotoXY(toColumn, toRow);
  } else {
    // The written text moves the local cursor itself, so no GotoXY follows here.
    parts_.out.Write(PlainMove(fromColumn, fromRow, toColumn, toRow));
  }
}

std::string ScreenControl::PlainMove(int fromColumn, int fromRow, int toColumn, int toRow) {
  // A plain terminal's cursor only goes down (to column 1), right and left. The text is made
  // once, so a move whose output is swallowed (a stopped display) still ends.
  std::string move;
  int column = fromColumn;
  // From column 10, row 5 to column 3, row 7 gives two CR LF pairs, which set the column to 1,
  // then two spaces. A target row above the current one changes the column only. Spaces blank what
  // they pass over.
  if (toRow > fromRow) {
    for (int i = fromRow; i < toRow; ++i) move += "\r\n";
    column = 1;
  }
  if (toColumn > column) move.append(static_cast<std::size_t>(toColumn - column), ' ');
  if (toColumn < column) move.append(static_cast<std::size_t>(column - toColumn), '\b');
  return move;
}

void ScreenControl::ClearScreen() {
  ClearScreenOnce();
  CheckNodeMessages();
}

void ScreenControl::ClearScreenOnce() {
  if (!parts_.state.DoorStarted) {
    parts_.console.ClearWindow();
    return;
  }
  parts_.out.Write(":\b \b");
  // Both attributes are set by hand, without SyncColour, because the clearing codes below carry
  // the colour themselves (0;36 or ^V^A with 3).
  parts_.console.TextAttr = 3;
  parts_.terminal.SentAttr = 3;
  parts_.console.ClearWindow();
  if (Ansi()) {
    Send("\x1B[0;36m\x1B[2J\x1B[H");
  } else {
    parts_.terminal.AvatarInsertMode = false;
    Send("\x16\x01\x03\x0C");
  }
}

void ScreenControl::ClearToEol() {
  ConsoleEmulator& console = parts_.console;
  if (!parts_.state.DoorStarted) {
    console.ClearToEndOfLine();
    return;
  }
  if (Avatar()) {
    console.ClearToEndOfLine();
    parts_.terminal.AvatarInsertMode = false;
    Send("\x16\x07");
  } else if (Ansi()) {
    console.ClearToEndOfLine();
    Send("\x1B[K");
  } else {
    // Spaces up to column 80; the cursor stays behind them.
    const int spaces = 80 - (console.Video().CursorColumn() + 1);
    // From column 1 this writes 79 spaces and from column 80 none, so the last column is not
    // filled and the row does not wrap.
    if (spaces > 0) parts_.out.Write(std::string(static_cast<std::size_t>(spaces), ' '));
  }
}

void ScreenControl::RepeatOut(char c, std::uint8_t n) {
  if (n == 0) return;
  // The repeat code is three bytes long, so it saves nothing on one or two characters. It goes to
  // the standard output, not to Send, so the local side gets the run too.
  if (Avatar() && n >= 3) {
    parts_.out.Write(std::string{'\x19', c, static_cast<char>(n)});
  } else {
    parts_.out.Write(std::string(n, c));
  }
}

// Cells past the right or bottom edge are skipped, while width and height are kept as asked:
// column 70 with width 20 stores 11 cells a row. RestoreScreenArea walks the same bounds, so the
// two loops must change together. Column and row start at 1.
std::unique_ptr<SavedScreenArea> ScreenControl::SaveScreenArea(std::uint8_t column,
                                                               std::uint8_t row, std::uint8_t width,
                                                               std::uint8_t height) {
  const VideoBuffer& video = parts_.console.Video();
  auto area = std::make_unique<SavedScreenArea>();
  area->left = column;
  area->top = row;
  area->cursorColumn = static_cast<std::uint8_t>(video.CursorColumn() + 1);
  area->cursorRow = static_cast<std::uint8_t>(video.CursorRow() + 1);
  area->width = width;
  area->height = height;
  area->sentAttr = parts_.terminal.SentAttr;
  area->statusLineMode = parts_.terminal.StatusLineMode;
  for (int y = row - 1; y < row - 1 + height && y < kScreenRows; ++y) {
    for (int x = column - 1; x < column - 1 + width && x < kScreenColumns; ++x) {
      area->cells.push_back(video.At(x, y).character);
      area->cells.push_back(video.At(x, y).attribute);
    }
  }
  return area;
}

void ScreenControl::RestoreScreenArea(std::unique_ptr<SavedScreenArea> area) {
  if (!area) return;
  VideoBuffer& video = parts_.console.Video();
  video.SetCursor(area->cursorColumn - 1, area->cursorRow - 1);
  // Both attributes get the same value, so a SyncColour right after this sends nothing.
  parts_.console.TextAttr = area->sentAttr;
  parts_.terminal.SentAttr = area->sentAttr;
  std::size_t i = 0;
  for (int y = area->top - 1; y < area->top - 1 + area->height && y < kScreenRows; ++y) {
    for (int x = area->left - 1; x < area->left - 1 + area->width && x < kScreenColumns; ++x) {
      if (i + 1 >= area->cells.size()) break;
      video.At(x, y) = Cell{area->cells[i], area->cells[i + 1]};
      i += 2;
    }
  }
  video.Touch();
  // A whole screen brings its status line back with it.
  if (area->width + area->height == kScreenColumns + kScreenRows && status_) {
    // Forced, because the saved page may be the one already shown, while the restored cells have
    // just overwritten its rows.
    status_->SetStatusLine(area->statusLineMode, StatusRedraw::Forced);
  }
}

void ScreenControl::CheckNodeMessages() {
  // A message's text goes through the markup, whose codes may clear the screen again: that
  // clear does not look for messages, or the message still on disk would show itself anew.
  if (!parts_.state.DoorStarted || parts_.board.Config.MultiLine == 0 || showingMessages_) return;
  showingMessages_ = true;
  // Another node's user typed the text: its codes may colour it, move it and show values, but
  // run nothing and show no file.
  parts_.state.ShowingOthersText = true;
  // Clears both flags on each way out, early returns included; showingMessages_ left set would
  // make later checks return at once.
  struct Done {
    bool& flag;
    bool& othersText;
    ~Done() { flag = othersText = false; }
  } done{showingMessages_, parts_.state.ShowingOthersText};
  // Each message shown clears the screen again, which looks for the next one.
  for (int shown = 0; shown < 1000; ++shown) {
    const ShortStr semaphore = parts_.board.Config.SemaphoreDir.get();
    const ShortStr dir =
        semaphore.empty() ? parts_.board.SystemDir : WithBackslash(semaphore.view());
    const ShortStr path = dir + "NODE" + NumToText(parts_.caller.NodeNumber) + ".RA";
    // Ends the loop on the turn after a failed delete; without it the same message would be shown
    // up to 1000 times. The path stays listed while this object lives.
    if (std::find(undeletable_.begin(), undeletable_.end(), path.str()) != undeletable_.end()) {
      return;
    }
    OpenResult opened = parts_.os.Open(path.view(), FileAccess::Read, ShareMode::DenyNone,
                                       Disposition::OpenExisting);
    if (!opened) return;
    TextReader reader(*opened.file);
    while (!reader.AtEnd()) {
      const ShortStr line = reader.ReadLine();
      for (char c : line.view()) {
        if (c == '\x01') {
          parts_.keys.WaitForKey("\r");
        } else {
          parts_.out.Write(std::string_view(&c, 1));
        }
      }
      parts_.out.Write("\r\n");
    }
    // The file is closed first, since an open one may refuse to be deleted.
    opened.file.reset();
    parts_.notes.ExplainBound(path.view(), reader.Bounded());
    if (parts_.os.Delete(path.view()) != kDosOk) undeletable_.push_back(path.str());
    ClearScreenOnce();
  }
}

}  // namespace nimb
