// The single-line editor: a field of fixed width on both screens, edited with insert and
// overwrite, cursor keys and word jumps, until a key of the given exit codes.
#pragma once

#include <bitset>
#include <cstdint>

#include "support/short_str.h"

namespace nimb {

class ConsoleEmulator;
class KeyInput;
class ScreenControl;
class TextOutput;
struct DoorOptions;

using CharSet = std::bitset<256>;

// What ends an edit. The editor's own events have the codes 1 to 6; any other value is the key
// of the exit codes that was pressed (Enter and Escape are named here).
enum class EditResult : std::uint8_t {
  Up = 1,           // the Up key
  Down = 2,         // the Down key
  BackTab = 3,      // Shift-Tab
  LeftAtStart = 4,  // Left at the first position
  RightAtEnd = 5,   // Right behind the last character
  FieldFull = 6,    // a character typed into the last position
  Enter = 13,
  Escape = 27,
};

// A result as the code it stands for (a CharSet entry of the exit codes).
constexpr std::uint8_t ExitCode(EditResult result) {
  return static_cast<std::uint8_t>(result);
}

struct EditOptions {
  bool EditClearOnFirstKey = true;
  bool EditCursorAtEnd = true;
  bool EditInsertMode = true;
};

class LineEditor {
 public:
  // The field is written through the standard output and moved in with screen control; the
  // keys come from both sides.
  struct Parts {
    TextOutput& out;
    ScreenControl& screen;
    ConsoleEmulator& console;
    KeyInput& keys;
    const DoorOptions& options;
  };
  explicit LineEditor(const Parts& parts) : parts_(parts) {}

  EditOptions Options;

  // Edits `text` in place; returns what ended the editing (one of `exitCodes`).
  EditResult EditLine(ShortStr& text, std::uint8_t maxLen, CharSet allowed,
                      const CharSet& exitCodes, char fill);

 private:
  Parts parts_;
};

}  // namespace nimb
