// The sysop's macros on ALT-F1 to ALT-F10: the board's sysop macros, each a screen to show or a
// command to run.
#pragma once

#include "console/hotkey_table.h"

namespace nimb {

class BoardConfig;
class CommandRunner;
class LanguageTexts;
class ProgramPermission;
class ScreenControl;
class ScreenDisplay;
class TextOutput;

inline constexpr int kSysopMacroCount = 10;

class MacroKeys {
 public:
  // The board's macros, whether and through what their commands run, the display of a macro's
  // screen, and the cleared screen and language text before a command.
  struct Parts {
    const BoardConfig& board;
    ProgramPermission& permission;
    CommandRunner& commands;
    ScreenDisplay& display;
    ScreenControl& screen;
    TextOutput& out;
    const LanguageTexts& language;
  };
  explicit MacroKeys(const Parts& parts) : parts_(parts) {}

  void Bind(HotkeyTable& table);

  // Macro n, 1 to 10.
  void Macro(int n);

 private:
  Parts parts_;
};

}  // namespace nimb
