// AnsiLocal: carries the ANSI escape sequences of the written text out on the local console and
// prints everything else there.
#include <algorithm>
#include <array>
#include <cstring>

#include "terminal/local_emulation.h"

namespace nimb {
namespace {

constexpr std::uint8_t kEscape = 0x1B;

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

// What one parameter of "m" does to the attribute: (attribute & keep) | set. Parameter 25 sets
// the foreground the caller's terminal shows, so it is worked out when it comes.
struct Rendition {
  std::uint8_t keep = 0xFF;
  std::uint8_t set = 0;
};
constexpr std::uint8_t kNormalBlinkParam = 25;

constexpr std::array<Rendition, 256> kRenditions = [] {
  std::array<Rendition, 256> table{};
  table.fill(Rendition{0xFF, 0x00});  // every other parameter changes nothing
  table[0] = table[27] = {0x00, 0x07};
  table[1] = {0xFF, 0x08};
  table[2] = table[22] = {0xF7, 0x00};
  table[4] = {0x70, 0x01};  // underline: blue, as a colour screen shows it
  table[5] = {0xFF, 0x80};
  table[7] = {0x00, 0x70};
  table[8] = {0x00, 0x00};
  table[24] = {0x70, 0x07};
  table[kNormalBlinkParam] = {0x70, 0x00};
  for (int colour = 0; colour < 8; ++colour) {
    // Bright and blink stay with a new foreground.
    table[30 + colour] = {0xF8, kAnsiColourOrder[colour]};
    table[40 + colour] = {0x8F, static_cast<std::uint8_t>(kAnsiColourOrder[colour] << 4)};
  }
  return table;
}();

// "m": select graphic rendition; the caller's terminal shows the result, so SentAttr follows.
void GraphicRendition(AnsiContext& c) {
  if (c.count == 0) {
    c.count = 1;
    c.params[1] = 0;
  }
  std::uint8_t attribute = c.console.TextAttr;
  const std::uint8_t sentForeground = c.state.SentAttr & 0x0F;
  for (int i = 1; i <= c.count; ++i) {
    const std::uint8_t param = c.params[i];
    const Rendition rendition = kRenditions[param];
    attribute = static_cast<std::uint8_t>((attribute & rendition.keep) | rendition.set);
    if (param == kNormalBlinkParam)
      attribute = static_cast<std::uint8_t>(attribute | sentForeground);
  }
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

// The bytes before the first ESC: art has short runs between its sequences, looked at here,
// and long ones, left to memchr.
std::size_t TextBeforeEscape(std::string_view bytes) {
  constexpr std::size_t kLookedAtHere = 16;
  const std::size_t here = std::min(bytes.size(), kLookedAtHere);
  for (std::size_t i = 0; i < here; ++i) {
    if (bytes[i] == static_cast<char>(kEscape)) return i;
  }
  if (here == bytes.size()) return here;
  const void* escape = std::memchr(bytes.data() + here, kEscape, bytes.size() - here);
  return escape ? static_cast<std::size_t>(static_cast<const char*>(escape) - bytes.data())
                : bytes.size();
}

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

void AnsiLocal::FeedOne(std::uint8_t byte) {
  if (byte == kEscape) {
    StartSequence();
    return;
  }
  if (escape_) {
    // Digits and separators, most of a sequence, without the loop's setup.
    if (ignoring_ && byte >= 0x20 && byte <= 0x3F) return;
    if (byte >= '0' && byte <= '9') {
      if (!AddDigit(paramIndex_, paramsUsed_, static_cast<std::uint8_t>(byte - '0'))) {
        EndSequence();  // overlong: the sequence ends as at an unknown final byte
      }
    } else if (byte == ';') {
      NextParam(paramIndex_);
    } else {
      const char c = static_cast<char>(byte);
      SequenceBytes(std::string_view(&c, 1));
    }
    return;
  }
  if (state_.AvatarInsertMode && OpensCell(byte)) OpenCell();
  console_.WriteChar(static_cast<char>(byte));
}

void AnsiLocal::FeedRun(std::string_view bytes) {
  while (!bytes.empty()) {
    if (escape_) {
      bytes.remove_prefix(SequenceBytes(bytes));
      continue;
    }
    if (state_.AvatarInsertMode) {
      Feed(static_cast<std::uint8_t>(bytes.front()));
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t text = TextBeforeEscape(bytes);
    if (text > 0) console_.Write(bytes.substr(0, text));
    bytes.remove_prefix(text);
    if (bytes.empty()) break;
    StartSequence();
    bytes.remove_prefix(1);
  }
}

void AnsiLocal::StartSequence() {
  // ESC starts afresh, so a command letter without "[" sees no old parameters.
  escape_ = true;
  csi_ = false;
  ignoring_ = false;
  ClearParams();
}

std::size_t AnsiLocal::SequenceBytes(std::string_view bytes) {
  // The parameters are gathered in locals and kept when the text ends before the sequence.
  std::uint8_t index = paramIndex_;
  std::uint8_t used = paramsUsed_;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (ignoring_ && byte != kEscape) {
      // Parameter and intermediate bytes go on; the final byte, or any byte no sequence holds,
      // ends it with no action, as a VT ignores a sequence it does not know.
      if (byte >= 0x20 && byte <= 0x3F) continue;
      EndSequence();
      paramIndex_ = index;
      paramsUsed_ = used;
      return i + 1;
    }
    if (byte >= '0' && byte <= '9') {
      if (!AddDigit(index, used, static_cast<std::uint8_t>(byte - '0'))) {
        // An overlong number ends the sequence as an unknown final byte.
        EndSequence();
        paramIndex_ = index;
        paramsUsed_ = used;
        return i + 1;
      }
    } else if (byte == ';') {
      NextParam(index);
    } else if (byte == '[' || byte == kEscape) {
      // "[", and an ESC that starts the sequence again, leave no parameters (none was
      // written since the ESC cleared them unless a digit came).
      if (used > 0) {
        paramsUsed_ = used;
        ClearParams();
      }
      index = used = 0;
      csi_ = byte == '[';
      ignoring_ = false;
    } else if (csi_ && NotCarriedOut(byte)) {
      ignoring_ = true;
    } else {
      EndSequence();
      paramIndex_ = index;
      paramsUsed_ = used;
      if (byte < kFinalBytes.size() && kFinalBytes[byte] != nullptr) {
        AnsiContext context{console_, state_, paramIndex_, params_, savedColumn_, savedRow_};
        kFinalBytes[byte](context);
      }
      return i + 1;
    }
  }
  paramIndex_ = index;
  paramsUsed_ = used;
  return bytes.size();
}

void AnsiLocal::ClearParams() {
  paramIndex_ = 0;
  // Only the parameters a sequence wrote hold anything; the handlers write the first one.
  const int last = std::max<int>(paramsUsed_, 1);
  for (int i = 1; i <= last; ++i) params_[i] = 0;
  paramsUsed_ = 0;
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
