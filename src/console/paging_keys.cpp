#include "console/paging_keys.h"

#include <cstdint>

#include "board/status_files.h"
#include "console/local_key.h"
#include "console/status_line.h"
#include "platform/speaker.h"
#include "support/scan_codes.h"

namespace nimb {

namespace {

constexpr std::uint8_t kEscape = 27;

}  // namespace

void PagingKeys::Bind(HotkeyTable& table) {
  table[kScanAltO] = [this] { PagingOptions(); };
}

void PagingKeys::PagingOptions() {
  parts_.speaker.ToneOff();
  StatusLine& status = parts_.status;
  status.BeginPrompt();
  status.PromptRow(0, "Paging options: Paging Hours/Off/oN. (H/O/N)");
  status.PromptRow(1, "");
  for (;;) {
    const std::uint8_t key = ReadLocalKey(parts_.keyboard, parts_.waits);
    if (key == kEscape) break;
    const std::uint8_t pageStatus = key == 'h' || key == 'H'   ? 1
                                    : key == 'o' || key == 'O' ? 2
                                    : key == 'n' || key == 'N' ? 3
                                                               : 0;
    if (pageStatus != 0) {
      parts_.files.WritePageStatus(pageStatus);
      break;
    }
  }
  status.EndPrompt();
}

}  // namespace nimb
