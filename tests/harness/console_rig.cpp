/*
 * Adds the sysop's console to a call: the constructor puts FullBeat behind the key input's Beat
 * and the status line behind Screen, and Start installs the time and inactivity notices once the
 * base call is up.
 */
#include "harness/console_rig.h"

namespace nimb::test {

ConsoleRig::ConsoleRig(SimPlatform* simulated, CallerMode mode, PlatformParts own)
    : CallRig(simulated, mode, own),
      Status({Console, Terminal, Bbs, Caller, Language, Dates, Board, Options, platform.clock}),
      Time({platform.clock, State, Port, Log, Caller, Status, Signals}),
      Hotkeys({State, SysopKeyTable, Device, Status}),
      Inactivity({Time, Log, Port}),
      FullBeat({Time, Status, Wait, Hotkeys, Inactivity}) {
  Beat.Use(FullBeat);
  Screen.AttachStatusLine(Status);
}

void ConsoleRig::Start() {
  CallRig::Start();
  Time.TimerTick();
  Status.SetStatusLine(Record().StatusLineMode, StatusRedraw::Forced);
  Time.MinuteHook = [this](std::uint16_t minutesLeft) { Notices.TimeLeft(minutesLeft); };
  Inactivity.Handler = [this](std::uint16_t minutes) { return Notices.Inactivity(minutes); };
}

int ConsoleRig::RunCall(const std::function<void(ConsoleRig&)>& body) {
  const int code = CallRig::RunCall([&](CallRig&) { body(*this); });
  // Runs even after the body raised an end. The body's non-zero code wins; a failed write shows
  // only when that code is 0.
  const int writeBack = EndCode([&] { Caller.WriteExitInfo(); });
  return code == 0 ? writeBack : code;
}

}  // namespace nimb::test
