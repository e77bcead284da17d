#include "chat/split_screen_chat.h"

#include <algorithm>
#include <utility>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "chat/chat_key.h"
#include "chat/chat_window.h"
#include "door/input.h"
#include "platform/clock.h"
#include "support/scan_codes.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"
#include "terminal/screen_control.h"
#include "terminal/terminal_state.h"

namespace nimb {

namespace {

// ANSI scrolls five lines at a time where each window holds five lines, R of 12 or more.
constexpr int kAnsiJumpLines = 5;
constexpr int kAnsiJumpRowsLeast = 12;
constexpr int kMarkerColumn = 75;
constexpr std::uint8_t kRightEdge = 80;

// The AVT/0 sequences the chat sends an AVATAR caller.
constexpr std::string_view kAvatarDeleteChar = "\x16\x0e";
constexpr std::string_view kAvatarInsertMode = "\x16\t";
// Scroll appends the area as four bytes: upper row, left column, lower row, right column.
constexpr std::string_view kAvatarScrollUpOne = "\x16\n\x01";

// The backtick code that moves both cursors to a 1-based column and row.
std::string Goto(int column, int row) {
  return "`g" + std::to_string(column) + "," + std::to_string(row) + ":";
}

// The Up and Down hotkeys are the caller's time outside the chat, the cursor inside it.
class LiftedArrowKeys {
 public:
  // Emptying the two slots disables the hotkeys while the handlers are kept here for the
  // destructor, which puts them back even when an exception ends the chat.
  explicit LiftedArrowKeys(HotkeyTable& table)
      : table_(table),
        up_(std::exchange(table[kScanUp], nullptr)),
        down_(std::exchange(table[kScanDown], nullptr)) {}
  ~LiftedArrowKeys() {
    table_[kScanUp] = std::move(up_);
    table_[kScanDown] = std::move(down_);
  }
  // A copy would write the same two slots a second time when destroyed.
  LiftedArrowKeys(const LiftedArrowKeys&) = delete;
  LiftedArrowKeys& operator=(const LiftedArrowKeys&) = delete;

 private:
  HotkeyTable& table_;
  SysopKeyHandler up_;
  SysopKeyHandler down_;
};

// The door's notices shown by the chat while it runs, however it ends.
class HeldNotices {
 public:
  HeldNotices(CallerNotices& notices, NoticePlace& place) : notices_(notices) {
    notices_.PlaceAt(&place);
  }
  ~HeldNotices() { notices_.PlaceAt(nullptr); }
  HeldNotices(const HeldNotices&) = delete;
  HeldNotices& operator=(const HeldNotices&) = delete;

 private:
  CallerNotices& notices_;
};

}  // namespace

ChatScroll ChatScrollFor(bool avatar, int rows) {
  if (avatar) return ChatScroll::AvatarLine;
  return rows >= kAnsiJumpRowsLeast ? ChatScroll::AnsiJump : ChatScroll::AnsiLine;
}

ChatEnd SplitScreenChat::Run() {
  const LiftedArrowKeys lifted(parts_.hotkeys);
  // The chat is not offered below four rows; should it be asked for, it takes four.
  rows_ = std::max(ChatTerminalOf(parts_.caller).rows, kSplitScreenRowsLeast);
  avatar_ = parts_.caller.AvatarEnabled;
  scroll_ = ChatScrollFor(avatar_, rows_);
  carry_.clear();
  ChatWindow sysop(0, rows_ / 2 - 2);
  ChatWindow caller(rows_ / 2, rows_ - 2);
  callerWindow_ = &caller;
  current_ = &sysop;
  noticeEndsAt_.reset();
  const HeldNotices held(parts_.notices, *this);
  DrawScreen();

  ChatKey key;
  do {
    AwaitKey();
    key = ReadChatKey(parts_.keys);
    ChatWindow& window = key.local ? sysop : caller;
    current_ = &window;
    MoveTo(window);
    TakeKey(window, key);
    while (window.PastBottom()) Scroll(window);
    MoveTo(window);
    PlaceCarry(window);
  } while (!key.EndsForm());

  parts_.screen.ClearScreen();
  return key.code == kKeyCtrlS ? ChatEnd::Switch : ChatEnd::Ended;
}

void SplitScreenChat::DrawScreen() {
  parts_.screen.ClearScreen();
  // The sysop's bar on row 1, where the clear left the cursor; the caller's in the middle.
  parts_.out.Write("`a112:");
  parts_.out.Write(parts_.board.Config.ChatTitle.view());
  parts_.screen.ClearToEol();
  DrawBar(*callerWindow_, parts_.caller.Record.UserName.view());
  parts_.out.Write("`a3:" + Goto(1, 2));
}

void SplitScreenChat::DrawBar(const ChatWindow& window, std::string_view text) {
  TextOutput& out = parts_.out;
  out.Write(Goto(1, window.Top + 1) + "`a112:");
  out.Write(text);
  parts_.screen.ClearToEol();
  if (window.InsertOn) out.Write(Goto(kMarkerColumn, window.Top + 1) + "I");
}

void SplitScreenChat::ShowNotice(std::string_view text) {
  // On the caller's bar, as long as a bar is wide: the window's text stays as it is.
  DrawBar(*callerWindow_, text.substr(0, std::min<std::size_t>(text.size(), kChatLineWidth)));
  parts_.out.Write("`a3:");
  MoveTo(*current_);
  noticeEndsAt_ = parts_.clock.Milliseconds() + kNoticeMs;
}

void SplitScreenChat::EndNotice() {
  noticeEndsAt_.reset();
  DrawBar(*callerWindow_, parts_.caller.Record.UserName.view());
  parts_.out.Write("`a3:");
  MoveTo(*current_);
}

void SplitScreenChat::AwaitKey() {
  // The notice may come while waiting (the inactivity warning): its time is looked at again at
  // least every second.
  constexpr std::uint64_t kLookAgainMs = 1000;
  for (;;) {
    const std::uint64_t now = parts_.clock.Milliseconds();
    const std::uint64_t until = noticeEndsAt_.value_or(now + kLookAgainMs);
    if (parts_.keys.KeyWaitingBy(until)) return;
    if (noticeEndsAt_ && parts_.clock.Milliseconds() >= *noticeEndsAt_) EndNotice();
  }
}

void SplitScreenChat::TakeKey(ChatWindow& window, const ChatKey& key) {
  if (key.extended) {
    TakeExtendedKey(window, key.code);
    return;
  }
  switch (key.code) {
    case kKeyBell:
      // Goes straight to the caller's line, not through the shared output as the line chat's bell
      // does.
      parts_.port.SendByte(kKeyBell);
      return;
    case kKeyBackspace:
      Backspace(window);
      return;
    case kKeyEnter:
      // Enter only moves the position; the text to the right of the cursor stays on its line.
      window.Column = 0;
      ++window.Row;
      return;
    default:
      if (key.code >= ' ' && key.code != kKeyGrave) Type(window, static_cast<char>(key.code));
      return;
  }
}

void SplitScreenChat::TakeExtendedKey(ChatWindow& window, std::uint8_t scan) {
  switch (scan) {
    case kScanHome:
      window.Column = 0;
      return;
    case kScanUp:
      if (window.Row > 0) --window.Row;
      return;
    case kScanLeft:
      if (window.Column > 0) --window.Column;
      return;
    case kScanRight:
      if (window.Column < kChatLastColumn) ++window.Column;
      return;
    case kScanEnd:
      // As far as Right goes: on a full line the cursor stays on its last character.
      window.Column = std::min(window.TextLength(), kChatLastColumn);
      return;
    case kScanDown:
      // No lower limit is needed here, unlike Up: Run scrolls the window when the row passes its
      // bottom.
      ++window.Row;
      return;
    case kScanInsert:
      ToggleInsert(window);
      return;
    case kScanDelete:
      DeleteAtCursor(window);
      return;
    default:
      return;
  }
}

// The character leaves the window's text first, so what RestFrom returns is already closed up.
// With the cursor at column 3 of "abcd", "c" goes and "d" plus a blank is written, the blank
// covering the old last character. At column 0 nothing happens: lines are not joined.
void SplitScreenChat::Backspace(ChatWindow& window) {
  if (window.Column == 0) return;
  window.Delete(window.Column - 1);
  TextOutput& out = parts_.out;
  out.Write("`x-1:");
  if (avatar_) {
    out.Write(kAvatarDeleteChar);
  } else {
    out.Write(window.RestFrom(window.Column - 1) + " ");
  }
  --window.Column;
}

// Removes the character under the cursor, so the column stays; Run moves the cursor back after the
// rewritten rest.
void SplitScreenChat::DeleteAtCursor(ChatWindow& window) {
  window.Delete(window.Column);
  if (avatar_) {
    parts_.out.Write(kAvatarDeleteChar);
  } else {
    parts_.out.Write(window.RestFrom(window.Column) + " ");
  }
}

// The marker sits on the window's own bar, so the text colour is set again afterwards; Run returns
// the cursor.
void SplitScreenChat::ToggleInsert(ChatWindow& window) {
  window.InsertOn = !window.InsertOn;
  parts_.out.Write(Goto(kMarkerColumn, window.Top + 1) + "`a112:" + (window.InsertOn ? "I" : " ") +
                   "`a3:");
}

void SplitScreenChat::Type(ChatWindow& window, char c) {
  TextOutput& out = parts_.out;
  if (window.InsertOn) {
    window.Insert(window.Column, c);
    if (avatar_) {
      out.Write(std::string(kAvatarInsertMode) + c);
    } else {
      out.Write(window.RestFrom(window.Column));
    }
  } else {
    window.Put(window.Column, c);
    out.Write(Goto(window.Column + 1, window.ScreenRow(window.Row)) + c);
  }
  ++window.Column;
  if (window.Column > kChatLastColumn) {
    // Wrapping works on the current line, so it has to run before the row advances.
    WordWrap(window);
    ++window.Row;
    window.Column = 0;
  }
}

void SplitScreenChat::WordWrap(ChatWindow& window) {
  // A line without a blank stays whole and carries nothing. Hyphens do not count here, though the
  // line chat breaks after them.
  if (window.Current().find(' ') == std::string::npos) return;
  TextOutput& out = parts_.out;
  // The AVATAR terminal's column 80 may hold what insert mode pushed there: it goes.
  if (avatar_) out.Write(kAvatarDeleteChar);
  const std::string word = window.TakeLastWord();
  // The cursor stands just after the line's last character, so one erasure per letter removes
  // exactly the carried word.
  for (std::size_t i = 0; i < word.size(); ++i) out.Write("\b \b");
  carry_ = word + carry_;
}

void SplitScreenChat::Scroll(ChatWindow& window) {
  switch (scroll_) {
    case ChatScroll::AvatarLine: {
      window.ScrollUp(1);
      const std::string area{static_cast<char>(window.ScreenRow(0)), '\x01',
                             static_cast<char>(window.ScreenRow(window.Height() - 1)),
                             static_cast<char>(kRightEdge)};
      // The terminal shifts the rows itself, so this case needs no Redraw.
      parts_.out.Write(std::string(kAvatarScrollUpOne) + area);
      return;
    }
    case ChatScroll::AnsiJump:
      window.ScrollUp(kAnsiJumpLines);
      Redraw(window);
      return;
    case ChatScroll::AnsiLine:
      window.ScrollUp(1);
      Redraw(window);
      return;
  }
}

void SplitScreenChat::Redraw(const ChatWindow& window) {
  for (int line = 0; line < window.Height(); ++line) {
    parts_.out.Write(Goto(1, window.ScreenRow(line)) + window.TextOf(line));
    // Clears what a longer earlier text left to the right of the new one.
    parts_.screen.ClearToEol();
  }
}

void SplitScreenChat::PlaceCarry(ChatWindow& window) {
  if (carry_.empty()) return;
  window.SetCurrent(carry_);
  // Typing goes on right after the word: a carried "wor" puts the column at 3.
  window.Column = static_cast<int>(carry_.size());
  parts_.out.Write(carry_);
  // Without this the same word would be written again after the next key.
  carry_.clear();
}

// Columns count from 0 in a window but from 1 on the screen.
void SplitScreenChat::MoveTo(const ChatWindow& window) {
  parts_.out.Write(Goto(window.Column + 1, window.ScreenRow(window.Row)));
}

}  // namespace nimb
