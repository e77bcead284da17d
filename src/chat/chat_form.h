// The three chat forms and how a chat chooses among them: what the caller's terminal offers, the
// sysop's NimbChat setting, a Shift key held and an external chat program. Pure functions of
// those facts, so the whole table can be checked on its own.
#pragma once

#include <cstdint>
#include <string_view>

namespace nimb {

class CallerRecord;

// The line chat works everywhere; the split screen needs ANSI or AVATAR; the IEMSI chat needs a
// terminal that announced its chat mode.
enum class ChatMode { Line, SplitScreen, Emsi };

// How a chat form ends: the sysop's ESC, the sysop's ^S (switch form), or the form could not
// start (only the IEMSI chat, whose terminal did not answer).
enum class ChatEnd : std::uint8_t { Ended = 0, Switch = 1, CannotStart = 2 };

// The split screen's usable height at most: two bars and 21 lines above the status line.
inline constexpr int kChatRowsMost = 23;
// Below this the split screen has no bar and line per side: such callers get the line chat.
inline constexpr int kSplitScreenRowsLeast = 4;

// What the caller's terminal offers a chat.
struct ChatTerminal {
  bool ansi = false;
  bool avatar = false;
  // An IEMSI session whose terminal named CHT among its capabilities.
  bool emsiChat = false;
  // R: the smaller of 23 and the caller's ScreenLength.
  int rows = 0;
};

ChatTerminal ChatTerminalOf(const CallerRecord& caller);

// The split screen can be drawn for this caller.
bool SplitScreenFits(const ChatTerminal& terminal);
// The line chat's ^S has a full-screen form to switch to.
bool HasFullScreenForm(const ChatTerminal& terminal);

struct ChatFormChoice {
  ChatMode mode = ChatMode::Line;
  // The full-screen form of `mode` is used; off runs the line chat whatever `mode` says.
  bool screenModeAllowed = false;
  // The board's external chat program takes the chat instead of the built-in forms.
  bool runExternal = false;
};

// `nimbChat` is the NimbChat setting (empty when unset): the words ANS, AVT and EMSI, in any
// letter case and anywhere in the value, name the full-screen forms the sysop allows.
ChatFormChoice ChooseChatForm(const ChatTerminal& terminal, std::string_view nimbChat,
                              bool shiftHeld, bool externalCommandSet);

// The form that takes over when the IEMSI chat could not start.
ChatMode FallbackMode(const ChatTerminal& terminal);

}  // namespace nimb
