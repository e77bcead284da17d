// AvatarFilter: collects AVATAR (AVT/0) sequences from the written text, carries each complete
// one out on the local console and says what the caller must receive.
#include <algorithm>
#include <array>

#include "terminal/local_emulation.h"

namespace nimb {
namespace {

constexpr std::uint8_t kFormFeed = 0x0C;  // ^L
constexpr std::uint8_t kRepeat = 0x19;    // ^Y
// A length that is not fixed: ^V^Y n p1..pn k is n + 4 bytes long.
constexpr std::uint8_t kPatternLength = 0xFF;

// What a command works with: the whole sequence as received, ^L, ^Y or ^V included.
struct AvatarContext {
  ConsoleEmulator& console;
  TerminalState& state;
  std::string_view bytes;
  std::string& toCaller;
  std::string& rewrite;
  std::size_t repeatRoom;

  std::uint8_t At(std::size_t i) const { return static_cast<std::uint8_t>(bytes[i]); }
};

// A handler carries a sequence out locally; it returns whether the sequence is then sent on.
using AvatarHandler = bool (*)(AvatarContext&);

struct AvatarCommand {
  std::uint8_t length = 0;  // 0: no command
  AvatarHandler run = nullptr;
};

void SetColour(AvatarContext& c, std::uint8_t attribute) {
  c.console.TextAttr = attribute;
  c.state.SentAttr = attribute;
}

// ^L: clear screen, in cyan on black.
bool ClearScreen(AvatarContext& c) {
  c.toCaller += "\x16\x01\x03";
  SetColour(c, 0x03);
  c.console.ClearWindow();
  return true;
}

// ^Y c n: repeat a character, on the local console only.
bool RepeatChar(AvatarContext& c) {
  const char character = c.bytes[1];
  for (int i = 0; i < c.At(2); ++i) c.console.WriteChar(character);
  return true;
}

// ^V^A a: set attribute (no blink).
bool SetAttribute(AvatarContext& c) {
  SetColour(c, static_cast<std::uint8_t>(c.At(2) & 0x7F));
  return true;
}

// ^V^B: blink on.
bool BlinkOn(AvatarContext& c) {
  SetColour(c, static_cast<std::uint8_t>(c.console.TextAttr | 0x80));
  return true;
}

// ^V^C, ^V^D, ^V^E, ^V^F: cursor up, down, left, right; the console ignores moves off the window.
bool CursorUp(AvatarContext& c) {
  c.console.GotoXY(c.console.WhereX(), c.console.WhereY() - 1);
  return true;
}

bool CursorDown(AvatarContext& c) {
  c.console.GotoXY(c.console.WhereX(), c.console.WhereY() + 1);
  return true;
}

bool CursorLeft(AvatarContext& c) {
  c.console.GotoXY(c.console.WhereX() - 1, c.console.WhereY());
  return true;
}

bool CursorRight(AvatarContext& c) {
  c.console.GotoXY(c.console.WhereX() + 1, c.console.WhereY());
  return true;
}

// ^V^G: clear to end of line.
bool ClearToEol(AvatarContext& c) {
  c.console.ClearToEndOfLine();
  return true;
}

// ^V^H r c: cursor to column c, row r.
bool GotoRowColumn(AvatarContext& c) {
  c.console.GotoXY(c.At(3), c.At(2));
  return true;
}

// ^V^I: insert mode on.
bool InsertModeOn(AvatarContext& c) {
  c.state.AvatarInsertMode = true;
  return true;
}

// The area of ^V^J and ^V^K: 0 counts as 1, columns up to 80, rows up to the last usable row.
struct Area {
  int top;
  int left;
  int bottom;
  int right;
};

Area ScrollArea(const AvatarContext& c) {
  const auto clamp = [](std::uint8_t value, int limit) {
    return std::min(std::max(static_cast<int>(value), 1), limit);
  };
  const int lastRow = c.state.LastRow();
  return Area{clamp(c.At(3), lastRow), clamp(c.At(4), kScreenColumns), clamp(c.At(5), lastRow),
              clamp(c.At(6), kScreenColumns)};
}

// ^V^J n t l b r and ^V^K n t l b r: scroll the area up or down n lines (n = 0 clears it).
// The window and the cursor are kept; an area whose corners are crossed changes nothing.
void ScrollAreaBy(AvatarContext& c, bool up) {
  const Area area = ScrollArea(c);
  if (area.top > area.bottom || area.left > area.right) return;
  ConsoleEmulator& console = c.console;
  const int savedLeft = console.WindowLeft();
  const int savedTop = console.WindowTop();
  const int savedRight = console.WindowRight();
  const int savedBottom = console.WindowBottom();
  const int savedColumn = console.Video().CursorColumn();
  const int savedRow = console.Video().CursorRow();
  console.SetWindow(area.left, area.top, area.right, area.bottom);
  const int height = area.bottom - area.top + 1;
  const int lines = c.At(2);
  if (lines == 0) {
    console.ClearWindow();
  } else if (up) {
    console.GotoXY(1, height);
    // More lines than the area holds leave it as blank as `height` of them do.
    for (int i = 0; i < std::min(lines, height); ++i) console.Write("\r\n");
  } else {
    console.GotoXY(1, 1);
    for (int i = 0; i < std::min(lines, height); ++i) console.InsertLine();
  }
  console.SetWindow(savedLeft, savedTop, savedRight, savedBottom);
  console.Video().SetCursor(savedColumn, savedRow);
}

bool ScrollUp(AvatarContext& c) {
  ScrollAreaBy(c, true);
  return true;
}

bool ScrollDown(AvatarContext& c) {
  ScrollAreaBy(c, false);
  return true;
}

// Fills rows x columns cells from the cursor, cut at column 80 and at the last usable row; the
// cursor stays.
void FillFromCursor(AvatarContext& c, std::uint8_t attribute, std::uint8_t character,
                    std::uint8_t rows, std::uint8_t columns) {
  SetColour(c, attribute);
  VideoBuffer& video = c.console.Video();
  const int width = std::min<int>(columns, kScreenColumns - video.CursorColumn());
  const int height = std::min<int>(rows, c.state.LastRow() - video.CursorRow());
  if (width <= 0 || height <= 0) return;
  video.Fill(video.CursorColumn(), video.CursorRow(), video.CursorColumn() + width - 1,
             video.CursorRow() + height - 1, Cell{character, attribute});
}

// ^V^L a rows cols: clear an area with spaces in attribute a (no blink).
bool ClearArea(AvatarContext& c) {
  FillFromCursor(c, static_cast<std::uint8_t>(c.At(2) & 0x7F), ' ', c.At(3), c.At(4));
  return true;
}

// ^V^M a c rows cols: fill an area with character c in attribute a.
bool FillArea(AvatarContext& c) {
  FillFromCursor(c, c.At(2), c.At(3), c.At(4), c.At(5));
  return true;
}

// ^V^N: delete the character at the cursor; column 80 becomes a space in SentAttr.
bool DeleteChar(AvatarContext& c) {
  VideoBuffer& video = c.console.Video();
  const int row = video.CursorRow();
  for (int column = video.CursorColumn(); column < kScreenColumns - 1; ++column) {
    video.At(column, row) = video.At(column + 1, row);
  }
  video.At(kScreenColumns - 1, row) = Cell{' ', c.state.SentAttr};
  video.Touch();
  return true;
}

// ^V^Y n p1..pn k: the pattern k times goes back through the output as ordinary text (once
// when that would pass the room the output device gives); the sequence itself is not sent.
bool RepeatPattern(AvatarContext& c) {
  const std::uint8_t length = c.At(2);
  const std::string_view pattern = c.bytes.substr(3, length);
  const std::size_t count = c.At(3u + length);
  if (count > 0 && std::size_t{length} * count > c.repeatRoom) {
    c.rewrite += pattern;
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) c.rewrite += pattern;
  return false;
}

constexpr AvatarCommand kClearScreen{1, ClearScreen};
constexpr AvatarCommand kRepeatChar{3, RepeatChar};

// The ^V commands, by their second byte.
constexpr std::array<AvatarCommand, 26> kPrefixed = [] {
  std::array<AvatarCommand, 26> table{};
  table[0x01] = {3, SetAttribute};
  table[0x02] = {2, BlinkOn};
  table[0x03] = {2, CursorUp};
  table[0x04] = {2, CursorDown};
  table[0x05] = {2, CursorLeft};
  table[0x06] = {2, CursorRight};
  table[0x07] = {2, ClearToEol};
  table[0x08] = {4, GotoRowColumn};
  table[0x09] = {2, InsertModeOn};
  table[0x0A] = {7, ScrollUp};
  table[0x0B] = {7, ScrollDown};
  table[0x0C] = {5, ClearArea};
  table[0x0D] = {6, FillArea};
  table[0x0E] = {2, DeleteChar};
  table[0x19] = {kPatternLength, RepeatPattern};
  return table;
}();

// The command a collected sequence names, or nullptr while that is not yet known or when the
// ^V is followed by no command.
const AvatarCommand* CommandFor(const ShortStr& pending) {
  switch (pending.byte(0)) {
    case kFormFeed:
      return &kClearScreen;
    case kRepeat:
      return &kRepeatChar;
    default:
      break;
  }
  if (pending.size() < 2 || pending.byte(1) >= kPrefixed.size()) return nullptr;
  const AvatarCommand& command = kPrefixed[pending.byte(1)];
  return command.length == 0 ? nullptr : &command;
}

// The full length of the sequence; 0 while a pattern's length byte has not come yet.
std::size_t RequiredLength(const AvatarCommand& command, const ShortStr& pending) {
  if (command.length != kPatternLength) return command.length;
  return pending.size() < 3 ? 0 : pending.byte(2) + 4u;
}

}  // namespace

std::string_view AvatarFilter::Feed(std::uint8_t byte, std::string& toCaller,
                                    std::string& rewrite) {
  const char c = static_cast<char>(byte);
  if (pending_.empty() && !Starts(byte)) {
    passedByte_ = c;
    return std::string_view(&passedByte_, 1);
  }
  pending_.push_back(c);
  const AvatarCommand* command = CommandFor(pending_);
  if (command == nullptr) return pending_.size() == 1 ? std::string_view() : TakePending();
  const std::size_t length = RequiredLength(*command, pending_);
  // A pattern too long for the pending buffer could never complete: it goes on as text.
  if (length > ShortStr::kMaxLength) return TakePending();
  if (length == 0 || pending_.size() < length) return {};

  const std::string_view sequence = TakePending();
  // Every command ends insert mode; ^V^I then turns it on again.
  state_.AvatarInsertMode = false;
  AvatarContext context{console_, state_, sequence, toCaller, rewrite, repeatRoom_};
  if (command->run(context)) toCaller += sequence;
  return {};
}

std::string_view AvatarFilter::TakePending() {
  passed_ = pending_;
  pending_.clear();
  return passed_.view();
}

}  // namespace nimb
