// The framework's sysop hotkeys put into a hotkey table, each set binding its own keys; ALT-C
// belongs to the chat, which binds it.
#pragma once

#include "console/hotkey_table.h"

namespace nimb {

class LineKeys;
class LockOutKey;
class MacroKeys;
class PagingKeys;
class SysopShell;
class TimeSecurityKeys;

struct SysopHotkeys {
  LineKeys& line;
  LockOutKey& lockOut;
  TimeSecurityKeys& timeSecurity;
  PagingKeys& paging;
  MacroKeys& macros;
  SysopShell& shell;
};

void BindSysopHotkeys(HotkeyTable& table, const SysopHotkeys& hotkeys);

}  // namespace nimb
