// Inside the markup filter: the backtick codes, the board files that the data codes read, and
// the byte-indexed tables of handlers.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class Door;

// The first character of a started collecting buffer; removed before the collected text is
// used, so a buffer is active while it is not empty.
inline constexpr std::string_view kCollectPlaceholder = "x";

// Carries out a complete backtick code, given without its grave accent and colon ("g1,2").
void RunBacktickCode(Door& door, std::string_view code);

// MSGINFO.BBS in the message base directory: its first six bytes.
struct MessageCounts {
  std::uint16_t lowest = 0;
  std::uint16_t highest = 0;
  std::uint16_t count = 0;
};
std::optional<MessageCounts> ReadMessageCounts(Door& door);
// Whole 1016-byte records in USERS.BBS in the message base directory; 0 when it will not open.
std::int32_t CountUsers(Door& door);
// The name of group `group` (1-based) in MGROUPS.RA or FGROUPS.RA, looked for in the start
// directory, then in the system directory; empty when the file or the record cannot be read.
ShortStr GroupName(Door& door, std::string_view fileName, std::uint16_t group);

template <typename Handler>
struct CodeEntry {
  char code;
  Handler handler;
};

// A table indexed by the code byte; codes without an entry hold null.
template <typename Handler>
constexpr std::array<Handler, 256> CodeTable(std::initializer_list<CodeEntry<Handler>> entries) {
  std::array<Handler, 256> table{};
  for (const auto& entry : entries) table[static_cast<unsigned char>(entry.code)] = entry.handler;
  return table;
}

}  // namespace nimb
