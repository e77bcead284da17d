// DORINFO1.DEF: the caller and the port as text lines ending in CR LF. Line 4 names the port
// ("COM1", "COM0" for a local caller).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "board/records.h"
#include "record_codec.h"

namespace nimbtool {

// The file for a description {"lines": [...]} (the whole file) or {"ComPort": n}; the other
// lines come from the caller's record. An empty object picks the port from the caller's rate.
std::vector<std::uint8_t> MakeDorinfo(const Json& description, const nimb::ExitInfoRecord& caller,
                                      std::string_view place);

}  // namespace nimbtool
