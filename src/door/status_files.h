// The board's status files: the node's USERDOES.n, the paging status in PAGESTAT.RA with the
// paging hours of CONFIG.RA, and the security limits of LIMITS.RA.
#pragma once

#include <cstdint>
#include <string_view>

namespace nimb {

class Door;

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
  Door& door_;
};

}  // namespace nimb
