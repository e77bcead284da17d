// The program's command line, settings and exit codes, as `zombrel --help` prints them and as its
// manual page is made from them at build time: one text for both, so the page cannot fall behind
// the program.
#pragma once

#include <span>
#include <string_view>

namespace zombrel {

inline constexpr std::string_view kProgramSummary =
    "sysop pager door for RemoteAccess 2.x and today's bulletin boards";

// The usage: the program's name and what may follow it, in groups.
inline constexpr std::string_view kProgramUsage[] = {"[--help | --version]",
                                                     "[-D PATH | --dropfile PATH]",
                                                     "[--line LINE]",
                                                     "[--charset SET]",
                                                     "[-N NODE]",
                                                     "[-H HANDLE]",
                                                     "[ARGUMENT...]"};

struct HelpOption {
  std::string_view names;     // "-D, --dropfile"; "ARGUMENT" for the plain arguments
  std::string_view argument;  // "PATH"; empty for none
  std::string_view meaning;
};

struct HelpSetting {
  std::string_view name;      // "NIMB_COM1", "NIMB_DRIVE_<X>"
  std::string_view fallback;  // what it is when the environment does not set it
  std::string_view meaning;
};

struct HelpExitCode {
  std::string_view code;
  std::string_view meaning;
};

// The options, then the plain arguments, in the order of the usage.
std::span<const HelpOption> ProgramOptions();
// The environment's settings the door reads (their names in any letter case).
std::span<const HelpSetting> ProgramSettings();
// Every exit code and what it says.
std::span<const HelpExitCode> ProgramExitCodes();

}  // namespace zombrel
