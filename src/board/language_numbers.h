// The numbers of the language texts the framework shows (the board's .RAL files number them).
#pragma once

#include <cstdint>

namespace nimb {

using TextNumber = std::uint16_t;

inline constexpr TextNumber kTextAccessSuspended = 37;
inline constexpr TextNumber kTextMinutes = 40;
inline constexpr TextNumber kTextDailyLimitExceeded = 64;
inline constexpr TextNumber kTextTimeRemaining = 65;
inline constexpr TextNumber kTextInactivityDisconnect = 66;
inline constexpr TextNumber kTextInactivityWarning = 67;
inline constexpr TextNumber kTextContinuePrompt = 68;
inline constexpr TextNumber kTextChatStart = 69;
inline constexpr TextNumber kTextChatEnd = 71;
inline constexpr TextNumber kTextShellLeave = 72;
inline constexpr TextNumber kTextShellReturn = 73;
inline constexpr TextNumber kTextOn = 117;
inline constexpr TextNumber kTextOff = 118;
// Sunday to Saturday follow.
inline constexpr TextNumber kTextFirstWeekday = 251;
// January is kTextFirstMonth + 1, December kTextFirstMonth + 12.
inline constexpr TextNumber kTextFirstMonth = 383;
inline constexpr TextNumber kTextRunningSysopCommand = 473;
// Followed by one text per date format.
inline constexpr TextNumber kTextDateFormats = 476;
inline constexpr TextNumber kTextNobody = 489;
// Followed by unknown, male, female.
inline constexpr TextNumber kTextSexes = 651;

}  // namespace nimb
