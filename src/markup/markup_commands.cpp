#include "markup/markup_commands.h"

#include "board/board_config.h"
#include "board/door_options.h"
#include "markup/command_runner.h"
#include "markup/screen_display.h"
#include "terminal/console_emulator.h"
#include "terminal/screen_control.h"

namespace nimb {

void MarkupCommands::ShowNamedFile(std::string_view name) {
  ScreenDisplay& display = parts_.display;
  if (display.DisplayActive) {
    display.DisplayFile(name, "", display.CurrentDisplayPause);
  } else {
    display.DisplayFile(name, parts_.options.DefaultStopKeys.view(),
                        parts_.options.EmbeddedDisplayPause ? 1 : 0);
  }
}

bool MarkupCommands::TextCommandsAllowed() const {
  return parts_.board.Config.TextCommandsAllowed != 0;
}

void MarkupCommands::RunTextCommand(std::string_view command) {
  // The command runs with the local screen saved and cleared.
  auto screen = parts_.screen.SaveScreenArea(1, 1, kScreenColumns, kScreenRows);
  parts_.console.ClearWindow();
  parts_.commands.RunCommand(command);
  parts_.screen.RestoreScreenArea(std::move(screen));
}

}  // namespace nimb
