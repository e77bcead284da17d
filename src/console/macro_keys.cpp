#include "console/macro_keys.h"

#include <cstdint>
#include <string_view>

#include "board/board_config.h"
#include "board/language_texts.h"
#include "console/program_permission.h"
#include "markup/command_runner.h"
#include "markup/screen_display.h"
#include "support/scan_codes.h"
#include "support/text.h"
#include "support/text_output.h"
#include "terminal/screen_control.h"

namespace nimb {

namespace {

constexpr std::string_view kMacroStopKeys = "sS";
constexpr std::uint8_t kPagePausing = 1;

}  // namespace

void MacroKeys::Bind(HotkeyTable& table) {
  for (int n = 1; n <= kSysopMacroCount; ++n) {
    table[kScanAltF1 + n - 1] = [this, n] { Macro(n); };
  }
}

void MacroKeys::Macro(int n) {
  const auto& entry = parts_.board.Config.SysopMacros[n - 1];
  const ShortStr macro = Trim(entry.view());
  if (macro.empty() || macro[0] == '?') return;
  if (macro[0] == '#') {
    parts_.display.DisplayFile(macro.view().substr(1), kMacroStopKeys, kPagePausing);
    return;
  }
  if (parts_.permission.RefuseForConsoleKey("Command")) return;
  parts_.screen.ClearScreen();
  parts_.out.WriteLine(parts_.language.LanguageText(kTextRunningSysopCommand).view());
  parts_.commands.RunCommand(macro.view());
}

}  // namespace nimb
