#include "console/sysop_hotkeys.h"

#include "console/line_keys.h"
#include "console/lock_out_key.h"
#include "console/macro_keys.h"
#include "console/paging_keys.h"
#include "console/sysop_shell.h"
#include "console/time_security_keys.h"

namespace nimb {

void BindSysopHotkeys(HotkeyTable& table, const SysopHotkeys& hotkeys) {
  hotkeys.line.Bind(table);
  hotkeys.lockOut.Bind(table);
  hotkeys.timeSecurity.Bind(table);
  hotkeys.paging.Bind(table);
  hotkeys.macros.Bind(table);
  hotkeys.shell.Bind(table);
}

}  // namespace nimb
