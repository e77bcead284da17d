// The sysop's ALT-O: the board's paging options (within the paging hours, off, on) written to
// its paging status, asked on the status rows.
#pragma once

#include "console/hotkey_table.h"

namespace nimb {

class Keyboard;
class Speaker;
class StatusFiles;
class StatusLine;
class Waits;

class PagingKeys {
 public:
  // The speaker a page may be sounding, the status rows the prompt takes, the sysop's keyboard
  // that answers it and the waits meanwhile, and the board's paging status.
  struct Parts {
    Speaker& speaker;
    StatusLine& status;
    Keyboard& keyboard;
    Waits& waits;
    StatusFiles& files;
  };
  explicit PagingKeys(const Parts& parts) : parts_(parts) {}

  void Bind(HotkeyTable& table);

  void PagingOptions();

 private:
  Parts parts_;
};

}  // namespace nimb
