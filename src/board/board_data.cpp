/*
 * Takes single facts out of the board's binary files by fixed record sizes and offsets. The paths
 * come from BoardConfig, so the board must have been detected first. A file that is absent or too
 * short gives nullopt, zero or an empty name, and does not end the door.
 */
#include "board/board_data.h"

#include <algorithm>
#include <array>

#include "board/board_config.h"
#include "platform/os.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::uint64_t kUserRecordSize = 1016;
constexpr std::size_t kGroupRecordSize = 153;
// A length byte stands here and the name's text follows it.
constexpr std::size_t kGroupNameOffset = 2;

OpenResult OpenForReading(Os& os, std::string_view path) {
  return os.Open(path, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
}

ShortStr MessageBaseFile(const BoardConfig& board, std::string_view name) {
  return WithBackslash(board.Config.MessageBaseDir.view()) + name;
}

// Reads exactly n bytes, or reports that the file holds fewer.
bool ReadExactly(File& file, std::uint8_t* buffer, std::size_t n) {
  std::size_t got = 0;
  // One Read may deliver less than was asked, say 100 of 153 bytes, so the rest is asked for
  // again. On false the buffer may be partly filled.
  while (got < n) {
    const long read = file.Read(buffer + got, n - got);
    if (read <= 0) return false;
    got += static_cast<std::size_t>(read);
  }
  return true;
}

// Low byte first: 0x34, 0x12 gives 0x1234.
std::uint16_t Word(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

std::optional<MessageCounts> ReadMessageCounts(Os& os, const BoardConfig& board) {
  OpenResult opened = OpenForReading(os, MessageBaseFile(board, "MSGINFO.BBS").view());
  if (!opened) return std::nullopt;
  std::array<std::uint8_t, 6> bytes{};
  if (!ReadExactly(*opened.file, bytes.data(), bytes.size())) return std::nullopt;
  return MessageCounts{Word(&bytes[0]), Word(&bytes[2]), Word(&bytes[4])};
}

std::int32_t CountUsers(Os& os, const BoardConfig& board) {
  OpenResult opened = OpenForReading(os, MessageBaseFile(board, "USERS.BBS").view());
  if (!opened) return 0;
  // The division drops a part-record at the end: 2540 bytes count as 2 users.
  const std::uint64_t records = opened.file->Size() / kUserRecordSize;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(records, 0x7FFFFFFF));
}

ShortStr GroupName(Os& os, const BoardConfig& board, std::string_view fileName,
                   std::uint16_t group) {
  // Zero means no group, and would wrap around in the subtraction below.
  if (group == 0) return {};
  OpenResult opened = OpenForReading(os, (board.StartDir + fileName).view());
  // Only a failed open leads to the second directory; a record lacking in the first file gives an
  // empty name.
  if (!opened) opened = OpenForReading(os, (board.SystemDir + fileName).view());
  if (!opened) return {};
  std::array<std::uint8_t, kGroupRecordSize> record{};
  // Group 3 starts at 2 * 153 = 306.
  if (!opened.file->Seek(std::uint64_t{group - 1u} * kGroupRecordSize) ||
      !ReadExactly(*opened.file, record.data(), record.size())) {
    return {};
  }
  // 153 - 2 - 1 leaves 150 bytes for text, so a damaged length byte of 200 cannot lead past the
  // record.
  const std::size_t room = kGroupRecordSize - kGroupNameOffset - 1;
  const std::size_t length = std::min<std::size_t>(record[kGroupNameOffset], room);
  return ShortStr(
      std::string_view(reinterpret_cast<const char*>(&record[kGroupNameOffset + 1]), length));
}

}  // namespace nimb
