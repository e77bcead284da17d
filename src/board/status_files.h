// The board's status files: the node's USERDOES.n, the paging status in PAGESTAT.RA with the
// paging hours of CONFIG.RA, and the security limits of LIMITS.RA.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os.h"

#include "support/short_str.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class Clock;
class File;
class Os;
class SysopNotes;
struct LimitsRecord;

class StatusFiles {
 public:
  StatusFiles(Os& os, Clock& clock, const BoardConfig& board, CallerRecord& caller,
              SysopNotes& notes)
      : os_(os), clock_(clock), board_(board), caller_(caller), notes_(notes) {}

  void SetUserDoes(std::string_view text);
  void ClearUserDoes();
  // 1 within the paging hours, 2 off, 3 at any hour; anything else counts as 1. The file is
  // read again only once its stamp has changed (the page asks at every frame).
  std::uint8_t PageStatus();
  void WritePageStatus(std::uint8_t status);
  bool SysopAvailable();
  void ApplySecurity(std::uint16_t level);

 private:
  // The semaphore directory (or SystemDir) + "UserDoes." + the node number.
  ShortStr UserDoesPath() const;
  ShortStr PageStatusPath() const;
  // The paging hours of today's weekday, start < now < end (or outside end..start); every
  // minute of a day the board pages all day (BoardConfig::PagingAllDay).
  bool WithinPagingHours();
  // The next whole record of LIMITS.RA at `path`; false at the end (a trailing part record
  // included).
  bool ReadLimitsRecord(File& file, std::string_view path, LimitsRecord& record);

  Os& os_;
  Clock& clock_;
  const BoardConfig& board_;
  CallerRecord& caller_;
  SysopNotes& notes_;
  // PAGESTAT.RA's status as last read, and the file's stamp then.
  std::optional<FileStamp> pageStatusStamp_;
  std::uint8_t pageStatus_ = 0;
};

}  // namespace nimb
