// nimb.toml: the door's own settings for a board that gives it only a drop file, in the door's
// directory. Every key is optional; what is not set keeps the default below. Strings are UTF-8
// and reach the door in CP437; paths are host paths.
//
//   [paging]              hours the sysop may be paged, "HH:MM-HH:MM" per weekday
//   sunday = "08:00-22:00"  ... saturday      default: every minute of a day without hours
//   [log]
//   path = "/srv/bbs/logs/system.log"            default: NIMB.LOG in the door's directory
//   format = "long"                              "long" (date and node) or "short"
//   [status_line]
//   foreground = 0    background = 7             default: black on light grey
//   [chat]
//   title = "Chatting with the sysop"            default: none
//   external_command = ""                        default: none
//   macros = ["...", ...]                        the ten sysop macros (F1-F10 in a chat)
//   [language]
//   file = "/srv/door/ENGLISH.RAL"               default: none (and no warnings about it)
//   [files]
//   semaphore_dir = "/srv/bbs/sem"               USERDOES.n and the semaphores; default: none
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/text.h"

namespace nimb {

// A nimb.toml that cannot be used: the file, the line and the key, with the control bytes of
// what it quotes from the file made visible.
class DoorSettingsError : public std::runtime_error {
 public:
  explicit DoorSettingsError(const std::string& problem)
      : std::runtime_error(VisibleControls(problem)) {}
};

// "NAME line N: KEY PROBLEM" (without the line when `line` is 0).
DoorSettingsError SettingProblem(const std::string& name, int line, std::string_view key,
                                 std::string_view problem);

struct DoorSettings {
  // Sunday first, as the board's configuration keeps them; "HH:MM".
  std::array<std::string, 7> pagingStart;
  std::array<std::string, 7> pagingEnd;
  // A day the file gives no hours for: the sysop may be paged at every minute of it, which no
  // hours can say (the door compares the time with the start and the end strictly).
  std::array<bool, 7> pagingAllDay;
  std::string logPath;  // host path; empty: the door's own NIMB.LOG
  int logPathLine = 0;  // the line of log.path in the file
  bool shortLogFormat = false;
  int statusForeground = 0;
  int statusBackground = 7;
  std::string chatTitle;               // CP437
  std::string externalChat;            // CP437
  std::array<std::string, 10> macros;  // CP437
  std::string languageFile;            // host path
  std::string semaphoreDir;            // host path

  DoorSettings();
};

// Reads the settings from the text of nimb.toml; `name` is what errors call the file.
DoorSettings ReadDoorSettings(const std::string& text, const std::string& name);

}  // namespace nimb
