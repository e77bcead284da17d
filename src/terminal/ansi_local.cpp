// AnsiLocal: carries the ANSI escape sequences of the written text out on the local console and
// prints everything else there.
#include <algorithm>
#include <array>

#include "terminal/local_emulation.h"

namespace nimb {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kLastParam = 99;

// What a final byte works with. `count` is the parameter index: 0 when no parameter was given.
struct AnsiContext {
  ConsoleEmulator& console;
  TerminalState& state;
  std::uint8_t& count;
  std::uint8_t* params;
  std::uint8_t& savedColumn;
  std::uint8_t& savedRow;

  // Parameter 1, taken as 1 when no parameter was given.
  int CountOrOne() {
    if (count == 0) {
      count = 1;
      params[1] = 1;
    }
    return params[1];
  }
  int OneIfZero(std::uint8_t index) const { return params[index] == 0 ? 1 : params[index]; }
};

using AnsiHandler = void (*)(AnsiContext&);

// The foreground rule of SetForeground: a colour of 16 or more means with blink; bright and
// blink otherwise go.
std::uint8_t WithForeground(std::uint8_t attribute, std::uint8_t colour) {
  const int shown = colour < 16 ? colour : (colour & 0x0F) | 0x80;
  return static_cast<std::uint8_t>((attribute & 0x70) | shown);
}

// The background rule of SetBackground.
std::uint8_t WithBackground(std::uint8_t attribute, std::uint8_t colour) {
  return static_cast<std::uint8_t>((attribute & 0x8F) | ((colour & 7) << 4));
}

// "H", "f": cursor position, row;column.
void CursorPosition(AnsiContext& c) {
  c.console.GotoXY(c.OneIfZero(2), c.OneIfZero(1));
}

// "A": cursor up, only when the row allows it.
void CursorUp(AnsiContext& c) {
  const int lines = c.CountOrOne();
  if (lines < c.console.WhereY()) c.console.GotoXY(c.console.WhereX(), c.console.WhereY() - lines);
}

// "B": cursor down; the console ignores a move off the window.
void CursorDown(AnsiContext& c) {
  const int lines = c.CountOrOne();
  c.console.GotoXY(c.console.WhereX(), c.console.WhereY() + lines);
}

// "C": cursor right.
void CursorForward(AnsiContext& c) {
  const int columns = c.CountOrOne();
  c.console.GotoXY(c.console.WhereX() + columns, c.console.WhereY());
}

// "D": cursor left, only when the column allows it.
void CursorBack(AnsiContext& c) {
  const int columns = c.CountOrOne();
  if (columns < c.console.WhereX()) {
    c.console.GotoXY(c.console.WhereX() - columns, c.console.WhereY());
  }
}

// "J": erase display; only 2 clears the window.
void EraseDisplay(AnsiContext& c) {
  if (c.params[1] == 2) c.console.ClearWindow();
}

// "K": erase to end of line.
void EraseLine(AnsiContext& c) {
  c.console.ClearToEndOfLine();
}

// "L", "M": insert or delete lines at the cursor. More lines than the window holds blank it as
// its height does.
int LineCount(AnsiContext& c) {
  const int height = c.console.WindowBottom() - c.console.WindowTop() + 1;
  return std::min(c.CountOrOne(), height);
}

void InsertLines(AnsiContext& c) {
  for (int i = LineCount(c); i > 0; --i) c.console.InsertLine();
}

void DeleteLines(AnsiContext& c) {
  for (int i = LineCount(c); i > 0; --i) c.console.DeleteLine();
}

// "s", "u": save and restore the cursor.
void SaveCursor(AnsiContext& c) {
  c.savedColumn = static_cast<std::uint8_t>(c.console.WhereX());
  c.savedRow = static_cast<std::uint8_t>(c.console.WhereY());
}

void RestoreCursor(AnsiContext& c) {
  c.console.GotoXY(c.savedColumn, c.savedRow);
}

// One parameter of "m".
std::uint8_t Rendition(std::uint8_t attribute, std::uint8_t param, std::uint8_t sent) {
  switch (param) {
    case 0:
    case 27:
      return 0x07;
    case 1:
      return static_cast<std::uint8_t>(attribute | 0x08);
    case 2:
    case 22:
      return static_cast<std::uint8_t>(attribute & ~0x08);
    case 4:  // underline: blue, as a colour screen shows it
      return WithForeground(attribute, 1);
    case 5:
      return static_cast<std::uint8_t>(attribute | 0x80);
    case 7:
      return WithBackground(WithForeground(attribute, 0), 7);
    case 8:
      return 0x00;
    case 24:
      return WithForeground(attribute, 7);
    case 25:
      return WithForeground(attribute, static_cast<std::uint8_t>(sent & 0x0F));
    default:
      break;
  }
  if (param >= 30 && param <= 37) {
    // Bright and blink stay: blink is asked for as a colour of 16 or more.
    const int kept = (attribute & 0x08) | ((attribute & 0x80) != 0 ? 0x10 : 0);
    return WithForeground(attribute,
                          static_cast<std::uint8_t>(kAnsiColourOrder[param - 30] | kept));
  }
  if (param >= 40 && param <= 47) return WithBackground(attribute, kAnsiColourOrder[param - 40]);
  return attribute;
}

// "m": select graphic rendition; the caller's terminal shows the result, so SentAttr follows.
void GraphicRendition(AnsiContext& c) {
  if (c.count == 0) {
    c.count = 1;
    c.params[1] = 0;
  }
  std::uint8_t attribute = c.console.TextAttr;
  for (int i = 1; i <= c.count; ++i)
    attribute = Rendition(attribute, c.params[i], c.state.SentAttr);
  c.console.TextAttr = attribute;
  c.state.SentAttr = attribute;
}

// The final bytes with a local action; every other byte ends a sequence without one.
constexpr std::array<AnsiHandler, 128> kFinalBytes = [] {
  std::array<AnsiHandler, 128> table{};
  table['H'] = CursorPosition;
  table['f'] = CursorPosition;
  table['A'] = CursorUp;
  table['B'] = CursorDown;
  table['C'] = CursorForward;
  table['D'] = CursorBack;
  table['J'] = EraseDisplay;
  table['K'] = EraseLine;
  table['L'] = InsertLines;
  table['M'] = DeleteLines;
  table['s'] = SaveCursor;
  table['u'] = RestoreCursor;
  table['m'] = GraphicRendition;
  return table;
}();

bool OpensCell(std::uint8_t byte) {
  switch (byte) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case kEscape:
      return false;
    default:
      return true;
  }
}

}  // namespace

void AnsiLocal::Feed(std::uint8_t byte) {
  if (byte == kEscape) {
    // ESC starts afresh, so a command letter without "[" sees no old parameters.
    escape_ = true;
    ClearParams();
    return;
  }
  if (escape_) {
    EscapeByte(byte);
    return;
  }
  if (state_.AvatarInsertMode && OpensCell(byte)) OpenCell();
  console_.WriteChar(static_cast<char>(byte));
}

void AnsiLocal::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (escape_ || state_.AvatarInsertMode) {
      Feed(static_cast<std::uint8_t>(bytes.front()));
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t text = std::min(bytes.find(static_cast<char>(kEscape)), bytes.size());
    console_.Write(bytes.substr(0, text));
    bytes.remove_prefix(text);
    if (!bytes.empty()) {
      Feed(kEscape);
      bytes.remove_prefix(1);
    }
  }
}

void AnsiLocal::EscapeByte(std::uint8_t byte) {
  if (byte == '[') {
    ClearParams();
    return;
  }
  if (byte >= '0' && byte <= '9') {
    if (Digit(static_cast<std::uint8_t>(byte - '0'))) return;
    escape_ = false;  // an overlong number ends the sequence as an unknown final byte
    return;
  }
  if (byte == ';') {
    if (paramIndex_ == 0) paramIndex_ = 1;
    if (paramIndex_ < kLastParam) ++paramIndex_;
    return;
  }
  escape_ = false;
  if (byte >= kFinalBytes.size() || kFinalBytes[byte] == nullptr) return;
  AnsiContext context{console_, state_, paramIndex_, params_, savedColumn_, savedRow_};
  kFinalBytes[byte](context);
}

bool AnsiLocal::Digit(std::uint8_t digit) {
  if (paramIndex_ == 0) paramIndex_ = 1;
  std::uint8_t& param = params_[paramIndex_];
  if (param > 25 || (param == 25 && digit >= 6)) return false;
  param = static_cast<std::uint8_t>(param * 10 + digit);
  return true;
}

void AnsiLocal::ClearParams() {
  paramIndex_ = 0;
  std::fill(std::begin(params_), std::end(params_), std::uint8_t{0});
}

// Insert mode: the cells from the cursor to column 79 move one right; column 80 is lost.
void AnsiLocal::OpenCell() {
  VideoBuffer& video = console_.Video();
  const int row = video.CursorRow();
  for (int column = kScreenColumns - 1; column > video.CursorColumn(); --column) {
    video.At(column, row) = video.At(column - 1, row);
  }
  video.Touch();
}

}  // namespace nimb
