// DORINFO1.DEF: the caller and the port as text lines ending in CR LF. Line 4 names the port
// ("COM1", "COM0" for a local caller).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/records.h"
#include "record_codec.h"

namespace nimbtool {

// What the lines of the file hold, in their order; a board may write more lines after them.
inline constexpr std::array<std::string_view, 12> kDorinfoLineNames = {
    "BoardName", "SysopFirstName", "SysopLastName", "ComPort",  "Speed",         "Network",
    "FirstName", "LastName",       "Location",      "Graphics", "SecurityLevel", "MinutesLeft"};

// The file for a description {"lines": [...]} (the whole file) or {"ComPort": n}; the other
// lines come from the caller's record. An empty object picks the port from the caller's rate.
std::vector<std::uint8_t> MakeDorinfo(const Json& description, const nimb::ExitInfoRecord& caller,
                                      std::string_view place);

// The file's lines in code page 437, each without its CR LF (or LF) end.
std::vector<std::string> DorinfoLines(std::span<const std::uint8_t> bytes);

}  // namespace nimbtool
