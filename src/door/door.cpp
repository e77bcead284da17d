#include "door/door.h"

#include <new>

#include "console/default_notices.h"
#include "console/sysop_hotkeys.h"
#include "door/environment_options.h"

namespace nimb {

Door::Door(Platform& p)
    : platform(p),
      Console(Video, p.screen),
      Out(Console, p.os),
      Signals(p.os, Log),
      Wait({p.os, p.clock, p.screen, Video, p.serial, Signals}),
      Notes(p.os),
      Node(p.os),
      Bbs(p.os, Out, Notes),
      Caller(p.os, p.clock, Bbs, Out, Notes),
      Language({p.os, Bbs, Caller, Options, Out, Wait, Log}),
      Dates(p.clock, Caller, Language),
      Log(p.os, Bbs, Caller, Dates),
      Board(p.os, p.clock, Bbs, Caller, Notes),
      Port(p.serial, p.os, Wait),
      Notices(Out, Language, Port),
      Status({Console, Terminal, Bbs, Caller, Language, Dates, Board, Options, p.clock}),
      Time({p.clock, State, Port, Log, Caller, Status, Signals}),
      KeySource({p.keyboard, Port, p.clock, Options}),
      Hotkeys({State, SysopKeyTable, Device, Status}),
      Inactivity({Time, Log, Port}),
      Tone({State, p.speaker, Board}),
      Beat({Time, Status, Wait, Hotkeys, Inactivity}),
      Keys({State, KeySource, Beat, Device, Port, p.clock, Wait, Tone}),
      Screen({Console, Terminal, Port, Out, Caller, State, p.os, Bbs, Keys, Notes}),
      Expander({p.os, Caller}),
      Program({{Port, Caller, Bbs, p.clock, p.os, Out, Log}, p.screen, Video, Node}),
      Permission({State, p.os, Log, Status}),
      Commands({Expander, Permission, Program, Caller, Bbs, p.os, State, Time, Status}),
      DosShell({Permission, Commands, Status, Out, Language, Screen, Console}),
      Display({p.os, Caller, Language, Bbs, Out, Device, Console, Keys, Port, Wait, Notes}),
      Backticks({Caller, Console, Screen}),
      Controls({Keys, Port, Screen, Console}),
      Data({Caller, Language, Dates, Bbs, p.os, p.clock, Out}),
      CodeCommands({Display, Options, Bbs, Commands, Screen, Console}),
      Markup({Options, State, Backticks, Controls, Data, CodeCommands}),
      Replay({Options, Console, Terminal, Screen, Out}),
      Device({Console, Terminal, Port, Markup, Keys, Screen, p.screen}),
      Editor({Out, Screen, Console, Keys, Options}),
      LineHotkeys({p.os, Out, Port}),
      LockOutHotkey({Caller, Time, Port, Device, Out, Screen, Display, Language, Log}),
      TimeSecurityHotkeys({Caller, Time, Status, Board, p.keyboard, Wait}),
      PagingHotkeys({p.speaker, Status, p.keyboard, Wait, Board}),
      MacroHotkeys({Bbs, Permission, Commands, Display, Screen, Out, Language}),
      Sending({Signals, Time, Keys, Wait}) {
  // The sysop's notes reach the system log once it is built.
  Notes.AttachLog(Log);
  // A restored whole screen brings its status line back.
  Screen.AttachStatusLine(Status);
  Screen.AttachLocalAnsi(Device.Ansi());
  // A send to a caller who reads nothing waits like every other wait.
  platform.serial.SetBlockedSendCheck(&Sending);
  ModuleInitialisation();
}

void Door::ModuleInitialisation() {
  Options.CallerDel = ReadCallerDel(platform.os);
  Bbs.FindDirectories();
  for (auto& handler : SysopKeyTable) handler = nullptr;
  State.HotkeysEnabled = true;
  State.IdleCountingOn = true;
  State.TimeFrozen = false;
  Caller.ComPortNumber = 0;
  Caller.NodeNumber = 1;
  DetectMultitasker();
  BindSysopHotkeys(SysopKeyTable, {LineHotkeys, LockOutHotkey, TimeSecurityHotkeys, PagingHotkeys,
                                   MacroHotkeys, DosShell});
}

void Door::DetectMultitasker() {
  // No DESQview here: the colour screen's buffer and nothing to give time slices to.
  Tasker = Multitasker{};
}

void Door::InstallNotices() {
  Time.MinuteHook = [this](std::uint16_t minutesLeft) { Notices.TimeLeft(minutesLeft); };
  Inactivity.Handler = [this](std::uint16_t minutes) { return Notices.Inactivity(minutes); };
}

int Door::Run(const std::function<void()>& program) {
  std::optional<RuntimeFailure> failure;
  int code = 0;
  try {
    // Every door program keeps its files in the door directory: there must be one.
    Bbs.RequireDoorDirectory();
    program();
  } catch (const DoorExit& end) {
    code = end.code;
    startFailed_ = end.startFailed;
  } catch (const RuntimeFailure& raised) {
    failure = raised;
  } catch (const std::bad_alloc&) {
    failure = RuntimeFailure(kFailureOutOfMemory);
  } catch (const std::exception&) {
    failure = RuntimeFailure(kFailureUnexpected);
  }
  if (failure) code = failure->number();
  // A signal that came while the program had no wait to notice it is still reported.
  try {
    CheckSignal();
  } catch (const DoorExit&) {
  }
  Sending.Ending();
  const int shutDownFailure = ShutDown(failure);
  // A failure of the shut-down itself (the record not written back) is what the board hears,
  // unless the program had failed before it.
  return code == 0 ? shutDownFailure : code;
}

}  // namespace nimb
