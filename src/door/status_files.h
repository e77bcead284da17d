// The board's status files: the node's USERDOES.n, the paging status in PAGESTAT.RA with the
// paging hours of CONFIG.RA, and the security limits of LIMITS.RA.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class Door;
class File;
struct LimitsRecord;

class StatusFiles {
 public:
  explicit StatusFiles(Door& door) : door_(door) {}

  void SetUserDoes(std::string_view text);
  void ClearUserDoes();
  // 1 within the paging hours, 2 off, 3 at any hour; anything else counts as 1.
  std::uint8_t PageStatus();
  void WritePageStatus(std::uint8_t status);
  bool SysopAvailable();
  void ApplySecurity(std::uint16_t level);

 private:
  // The semaphore directory (or SystemDir) + "UserDoes." + the node number.
  ShortStr UserDoesPath() const;
  ShortStr PageStatusPath() const;
  // The paging hours of today's weekday, start < now < end (or outside end..start).
  bool WithinPagingHours();
  // The next whole record of LIMITS.RA; false at the end (a trailing part record included).
  static bool ReadLimitsRecord(File& file, LimitsRecord& record);

  Door& door_;
};

}  // namespace nimb
