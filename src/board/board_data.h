// The board's files that the markup's data codes read: MSGINFO.BBS and USERS.BBS in the message
// base, MGROUPS.RA and FGROUPS.RA. Each is opened, read and closed within one call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class BoardConfig;
class Os;

// MSGINFO.BBS in the message base directory: its first six bytes.
struct MessageCounts {
  std::uint16_t lowest = 0;
  std::uint16_t highest = 0;
  std::uint16_t count = 0;
};
std::optional<MessageCounts> ReadMessageCounts(Os& os, const BoardConfig& board);
// Whole 1016-byte records in USERS.BBS in the message base directory; 0 when it will not open.
std::int32_t CountUsers(Os& os, const BoardConfig& board);
// The name of group `group` (1-based) in MGROUPS.RA or FGROUPS.RA, looked for in the start
// directory, then in the system directory; empty when the file or the record cannot be read.
ShortStr GroupName(Os& os, const BoardConfig& board, std::string_view fileName,
                   std::uint16_t group);

}  // namespace nimb
