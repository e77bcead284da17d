// The split-screen chat, for ANSI and AVATAR callers: the sysop types in the upper window, the
// caller in the lower one, each with its own cursor, lines and insert mode. Every byte goes
// through the standard output, so both screens show the same picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chat/chat_form.h"
#include "console/default_notices.h"
#include "console/hotkey_table.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class ChatWindow;
class Clock;
class CommPort;
class Input;
class ScreenControl;
class TextOutput;
struct ChatKey;

// How a window makes room below its last line.
enum class ChatScroll {
  // AVATAR: the window's rows scroll up one line on both screens.
  AvatarLine,
  // ANSI: five lines at once and the window drawn again, once every five lines.
  AnsiJump,
  // ANSI with windows of fewer than five lines: one line, and the window drawn again.
  AnsiLine,
};

// The scrolling a caller's terminal and height R get.
ChatScroll ChatScrollFor(bool avatar, int rows);

class SplitScreenChat final : public NoticePlace {
 public:
  // The keys of both sides, the standard output and screen control (both screens), the caller's
  // line (the bell), the hotkeys the arrows are taken from, the caller and board (the bars'
  // texts, the terminal), and the door's notices with the clock that times them.
  struct Parts {
    Input& keys;
    TextOutput& out;
    ScreenControl& screen;
    CommPort& port;
    HotkeyTable& hotkeys;
    const CallerRecord& caller;
    const BoardConfig& board;
    CallerNotices& notices;
    Clock& clock;
  };
  explicit SplitScreenChat(const Parts& parts) : parts_(parts) {}

  // Runs until the sysop's ESC (Ended) or ^S (Switch). The Up and Down hotkeys (the caller's
  // time) are lifted meanwhile, so the arrows move the cursor; they are back afterwards. The
  // door's notices (the inactivity warning) show over the caller's bar meanwhile, which is drawn
  // again kNoticeMs later, so the windows keep their text and the cursor its place.
  ChatEnd Run();

  void ShowNotice(std::string_view text) override;

 private:
  void DrawScreen();
  // A window's bar: its text in the bar colour, and the insert marker when insert is on.
  void DrawBar(const ChatWindow& window, std::string_view text);
  // Waits for a key, drawing the caller's bar again once a notice's time is up.
  void AwaitKey();
  void EndNotice();
  void TakeKey(ChatWindow& window, const ChatKey& key);
  void TakeExtendedKey(ChatWindow& window, std::uint8_t scan);
  void Backspace(ChatWindow& window);
  void DeleteAtCursor(ChatWindow& window);
  void ToggleInsert(ChatWindow& window);
  void Type(ChatWindow& window, char c);
  // A character was just put in the last column: the line's last word moves to the next line.
  void WordWrap(ChatWindow& window);
  void Scroll(ChatWindow& window);
  void Redraw(const ChatWindow& window);
  // The carried word starts the window's new line.
  void PlaceCarry(ChatWindow& window);
  void MoveTo(const ChatWindow& window);

  Parts parts_;
  // While Run runs: the caller's window, and the one whose cursor is on the screen.
  ChatWindow* callerWindow_ = nullptr;
  ChatWindow* current_ = nullptr;
  // When the notice over the caller's bar goes (Clock::Milliseconds); none shown: empty.
  std::optional<std::uint64_t> noticeEndsAt_;
  int rows_ = 0;
  bool avatar_ = false;
  ChatScroll scroll_ = ChatScroll::AnsiJump;
  std::string carry_;
};

}  // namespace nimb
