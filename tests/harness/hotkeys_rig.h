// A call with the sysop's hotkeys below the door: CommandsRig, and the hotkey classes bound in
// its table as the door binds them (the line's keys, the lock-out, the time and security keys,
// the paging options, the macros, the shell), reached through the heartbeat's hotkey dispatch.
#pragma once

#include "console/line_keys.h"
#include "console/lock_out_key.h"
#include "console/macro_keys.h"
#include "console/paging_keys.h"
#include "console/sysop_hotkeys.h"
#include "console/time_security_keys.h"
#include "harness/commands_rig.h"

namespace nimb::test {

class HotkeysRig : public CommandsRig {
 public:
  explicit HotkeysRig(CallerMode mode = CallerMode::Ansi)
      : CommandsRig(mode),
        LineHotkeys({platform.os, Out, Port}),
        LockOutHotkey({Caller, Time, Port, Device, Out, Screen, Display, Language, Log}),
        TimeSecurityHotkeys({Caller, Time, Status, Board, platform.keyboard, Wait}),
        PagingHotkeys({platform.speaker, Status, platform.keyboard, Wait, Board}),
        MacroHotkeys({Bbs, Permission, Commands, Display, Screen, Out, Language}) {
    BindSysopHotkeys(SysopKeyTable, {LineHotkeys, LockOutHotkey, TimeSecurityHotkeys, PagingHotkeys,
                                     MacroHotkeys, DosShell});
  }

  int RunCall(const std::function<void(HotkeysRig&)>& body) {
    return CommandsRig::RunCall([&](CommandsRig&) { body(*this); });
  }

  LineKeys LineHotkeys;
  LockOutKey LockOutHotkey;
  TimeSecurityKeys TimeSecurityHotkeys;
  PagingKeys PagingHotkeys;
  MacroKeys MacroHotkeys;
};

}  // namespace nimb::test
