// Screen control on both sides at once: colours, cursor moves, clearing, repeated characters,
// each done on the local screen and sent to the caller as the shortest sequence of the caller's
// terminal mode (AVATAR, ANSI or plain); and screen areas saved and restored locally.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_state.h"

namespace nimb {

class AnsiLocal;
class BoardConfig;
class CallerRecord;
class CommPort;
class ConsoleEmulator;
class KeyInput;
class Os;
class SysopNotes;
class TextOutput;
struct DoorState;

// A saved screen area: header and cells as the door keeps them.
struct SavedScreenArea {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t cursorColumn = 0;
  std::uint8_t cursorRow = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t sentAttr = 0;
  StatusPage statusLineMode = kNoStatusLine;
  std::vector<std::uint8_t> cells;  // height x width x (character, attribute)
};

class ScreenControl {
 public:
  // What screen control works on: the local console and the caller's terminal state, the
  // caller's port and modes, the standard output (a plain caller's cursor moves are text), and
  // for the node messages that each clear looks for, the board's files and the keys (Ctrl-A).
  struct Parts {
    ConsoleEmulator& console;
    TerminalState& terminal;
    CommPort& port;
    TextOutput& out;
    const CallerRecord& caller;
    DoorState& state;
    Os& os;
    const BoardConfig& board;
    KeyInput& keys;
    SysopNotes& notes;
  };
  explicit ScreenControl(const Parts& parts) : parts_(parts) {}

  // The status line a restored full screen redraws, once the console layer has one.
  void AttachStatusLine(StatusLineControl& status) { status_ = &status; }
  // The local ANSI interpreter of the written text, whose unfinished sequence a code sent here
  // ends, as it ends on the caller's terminal.
  void AttachLocalAnsi(AnsiLocal& ansi) { ansi_ = &ansi; }

  void SyncColour();
  void SetForeground(std::uint8_t colour);
  void SetBackground(std::uint8_t colour);
  void SetDim();
  void SetBright();
  // 1-based column and row.
  void MoveCursor(std::uint8_t column, std::uint8_t row);
  void ClearScreen();
  void ClearToEol();
  void RepeatOut(char c, std::uint8_t n);
  // Column, row 1-based; local only.
  std::unique_ptr<SavedScreenArea> SaveScreenArea(std::uint8_t column, std::uint8_t row,
                                                  std::uint8_t width, std::uint8_t height);
  void RestoreScreenArea(std::unique_ptr<SavedScreenArea> area);
  void CheckNodeMessages();

  // The mode the caller's terminal is in.
  bool Avatar() const;
  bool Ansi() const;

  // The shortest ANSI sequence from one position to another (1-based).
  static std::string AnsiMove(int fromColumn, int fromRow, int toColumn, int toRow);
  // What moves a plain terminal's cursor from one position to another (1-based).
  static std::string PlainMove(int fromColumn, int fromRow, int toColumn, int toRow);
  // The ANSI colour change from one attribute to another; empty when they are equal.
  static std::string AnsiColour(std::uint8_t from, std::uint8_t to);

 private:
  void Send(std::string_view bytes);
  void ClearScreenOnce();

  Parts parts_;
  StatusLineControl* status_ = nullptr;
  AnsiLocal* ansi_ = nullptr;
  // Node message files that could not be deleted: shown once, then left alone.
  std::vector<std::string> undeletable_;
  // Node messages are being shown.
  bool showingMessages_ = false;
};

}  // namespace nimb
