// The pager's screens in DoorDir: each is shown under its full path, without stop keys or page
// pauses, so a key waiting when it ends is read and dropped.
#pragma once

#include <string_view>

namespace nimb {
class Door;
}

namespace zombrel {

inline constexpr std::string_view kMainScreen = "ANSIS\\ZOMBAIN.ANS";
inline constexpr std::string_view kNotNowScreen = "ANSIS\\NOTNOW.ANS";
inline constexpr std::string_view kNotHereScreen = "ANSIS\\NOTHERE.ANS";
inline constexpr std::string_view kPasswordScreen = "ANSIS\\PASSWD.ANS";
inline constexpr std::string_view kEmergencyScreen = "ANSIS\\RIGHT.ANS";

// Shows DoorDir + `name`; a missing screen shows nothing and is named to the sysop.
void ShowPagerScreen(nimb::Door& door, std::string_view name);

}  // namespace zombrel
