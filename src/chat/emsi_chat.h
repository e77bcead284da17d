// The IEMSI chat, for a caller whose terminal has a chat mode of its own: the terminal is asked
// into it, gets only the sysop's keys, and draws its own chat screen; the sysop's screen shows
// both sides in two windows. When the terminal does not acknowledge, the form cannot start.
#pragma once

#include <string>

#include "chat/chat_form.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class CommPort;
class ConsoleEmulator;
class EmsiHandshake;
class Input;
class ScreenControl;
class TextOutput;
struct ChatKey;

class EmsiChat {
 public:
  // The handshake, the keys of both sides, the standard output (the sysop's keys reach the
  // caller) and the local console (the caller's keys shown locally), screen control, the line
  // (the bell), and the bars' texts.
  struct Parts {
    EmsiHandshake& handshake;
    Input& keys;
    TextOutput& out;
    ConsoleEmulator& console;
    ScreenControl& screen;
    CommPort& port;
    const CallerRecord& caller;
    const BoardConfig& board;
  };
  explicit EmsiChat(const Parts& parts) : parts_(parts) {}

  // Ended on the sysop's ESC, Switch on ^S, CannotStart when the terminal did not enter its
  // chat mode (nothing is shown then beyond the requests).
  ChatEnd Run();

 private:
  // One side: its line (the cursor stands behind it) and the cursor's row in its window.
  struct Side {
    bool local = false;
    std::string line;
    int row = 0;
  };

  void DrawBars();
  // Selects the side's local window and puts the cursor behind its line.
  void Select(const Side& side);
  void TakeKey(Side& side, const ChatKey& key);
  void Type(Side& side, char c);
  // Shown on both screens for the sysop, on the local one alone for the caller.
  void Echo(const Side& side, std::string_view text);
  // The line is full: its last word moves to a new local line.
  void Wrap(Side& side);
  int CursorRow() const;

  Parts parts_;
};

}  // namespace nimb
