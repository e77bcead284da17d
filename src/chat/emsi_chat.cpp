/*
 * Runs a chat whose two sides type into one stream of keys and share one local console. After the
 * handshake, Run gives each key to the Side that typed it: Select moves the console to that side's
 * window and cursor, then TakeKey edits and echoes. Since the console has a single cursor, each
 * Side's line and row are what remember its place, and they must match what was written.
 */
#include "chat/emsi_chat.h"

#include "board/board_config.h"
#include "board/caller_record.h"
#include "chat/chat_key.h"
#include "chat/emsi_handshake.h"
#include "support/text_output.h"
#include "support/video_buffer.h"
#include "terminal/comm_port.h"
#include "terminal/console_emulator.h"
#include "terminal/screen_control.h"

namespace nimb {

namespace {

constexpr std::size_t kEmsiLineWidth = 79;
constexpr std::uint8_t kBarAttribute = 112;
constexpr std::uint8_t kTextAttribute = 3;
// The local windows (1-based rows): the sysop's under the top bar, the caller's under the
// second bar at row 12.
constexpr int kSysopTop = 2;
constexpr int kSysopBottom = 11;
constexpr int kCallerBar = 12;
constexpr int kCallerTop = 13;
constexpr int kCallerBottom = 23;

// The local console's window, kept while the chat draws in its own.
struct ConsoleWindow {
  int left, top, right, bottom;
};

}  // namespace

ChatEnd EmsiChat::Run() {
  // Comes before anything is saved or drawn, so a refusal leaves nothing to undo.
  if (!parts_.handshake.Exchange(true)) return ChatEnd::CannotStart;
  ConsoleEmulator& console = parts_.console;
  const ConsoleWindow saved{console.WindowLeft(), console.WindowTop(), console.WindowRight(),
                            console.WindowBottom()};
  Side sysop{true, {}, 0};
  Side caller{false, {}, 0};
  parts_.screen.ClearScreen();
  DrawBars();
  Select(sysop);

  ChatKey key;
  do {
    key = ReadChatKey(parts_.keys);
    Side& side = key.local ? sysop : caller;
    // Needed for each key, as the one before may have left the console in the other window.
    Select(side);
    TakeKey(side, key);
  } while (!key.EndsForm());

  // The old window comes back before the clearing, which would otherwise reach only the window of
  // the side that typed last.
  console.SetWindow(saved.left, saved.top, saved.right, saved.bottom);
  console.ClearWindow();
  parts_.handshake.Exchange(false);  // whatever the terminal answers, the chat is over
  parts_.screen.ClearScreen();
  return key.code == kKeyCtrlS ? ChatEnd::Switch : ChatEnd::Ended;
}

void EmsiChat::DrawBars() {
  ConsoleEmulator& console = parts_.console;
  // The first bar has no cursor move of its own and relies on Run having just cleared the screen.
  // The text attribute set at the end stays for all that is typed.
  console.TextAttr = kBarAttribute;
  console.Write(parts_.board.Config.ChatTitle.view());
  console.ClearToEndOfLine();
  parts_.screen.MoveCursor(1, kCallerBar);
  console.Write(parts_.caller.Record.UserName.view());
  console.ClearToEndOfLine();
  console.TextAttr = kTextAttribute;
}

void EmsiChat::Select(const Side& side) {
  ConsoleEmulator& console = parts_.console;
  if (side.local) {
    console.SetWindow(1, kSysopTop, kScreenColumns, kSysopBottom);
  } else {
    console.SetWindow(1, kCallerTop, kScreenColumns, kCallerBottom);
  }
  // The position is relative to the window: an empty line in row 0 gives 1,1 in either one, and a
  // full line of 79 puts the cursor in column 80.
  console.GotoXY(static_cast<int>(side.line.size()) + 1, side.row + 1);
}

void EmsiChat::TakeKey(Side& side, const ChatKey& key) {
  // Keeps a scan code from being typed as a character; Run still tests the key for the end of the
  // form.
  if (key.extended) return;
  switch (key.code) {
    case kKeyBell:
      if (side.local) parts_.port.SendByte(kKeyBell);
      return;
    case kKeyBackspace:
      if (side.line.empty()) return;
      Echo(side, "\b");
      // Blanks the character on the local screen only; for the sysop's key the caller's terminal
      // is sent just the backspace.
      parts_.console.Write(" \b");
      side.line.pop_back();
      return;
    case kKeyEnter:
      Echo(side, "\r\n");
      side.line.clear();
      // Read back from the console, not counted up, so it stays right when the window scrolls at
      // its last row.
      side.row = CursorRow();
      return;
    default:
      if (key.code >= ' ' && key.code != kKeyGrave) Type(side, static_cast<char>(key.code));
      return;
  }
}

void EmsiChat::Type(Side& side, char c) {
  // Wraps before the 80th character is shown, so the line never holds more than 79.
  if (side.line.size() >= kEmsiLineWidth) Wrap(side);
  Echo(side, std::string_view(&c, 1));
  side.line.push_back(c);
}

void EmsiChat::Echo(const Side& side, std::string_view text) {
  if (side.local) {
    parts_.out.Write(text);
  } else {
    parts_.console.Write(text);
  }
}

// Writes to the console alone, so the caller's terminal is sent nothing of a wrap. If a full line
// ends in " wor" and "d" is typed, "wor" is rubbed out and starts the new line, and Type then adds
// the "d".
void EmsiChat::Wrap(Side& side) {
  ConsoleEmulator& console = parts_.console;
  std::string carry;
  // The loop stops at a blank, so without one it would empty the line and go on; such a line is
  // left whole and the next starts empty.
  if (side.line.find(' ') != std::string::npos) {
    while (side.line.back() != ' ') {
      carry.insert(carry.begin(), side.line.back());
      side.line.pop_back();
      console.Write("\b \b");
    }
  }
  console.Write("\r\n");
  console.Write(carry);
  side.line = carry;
  side.row = CursorRow();
}

int EmsiChat::CursorRow() const {
  return parts_.console.WhereY() - 1;
}

}  // namespace nimb
