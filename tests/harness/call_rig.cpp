/*
 * Wires the caller's side of a call on top of BoardRig and runs test bodies in it. Start reads the
 * board, sets up Port from what was read, opens the line and installs the output device. RunCall
 * wraps that and the body in EndCode, so an end raised in either becomes the result.
 */
#include "harness/call_rig.h"

#include "door/environment_options.h"
#include "terminal/caller_line.h"

namespace nimb::test {

CallRig::CallRig(SimPlatform* simulated, CallerMode mode, PlatformParts own)
    : BoardRig(simulated, own),
      Port(platform.serial, platform.os, Wait),
      KeySource({platform.keyboard, Port, platform.clock, Options}),
      Beat(Wait),
      Tone({State, platform.speaker, Board}),
      Keys({State, KeySource, Beat, Device, Port, platform.clock, Wait, Tone}),
      Screen({Console, Terminal, Port, Out, Caller, State, platform.os, Bbs, Keys, Notes}),
      Display({platform.os, Caller, Language, Bbs, Out, Device, Console, Keys, Port, Wait, Notes}),
      Backticks({Caller, Console, Screen}),
      Controls({Keys, Port, Screen, Console}),
      Data({Caller, Language, Dates, Bbs, platform.os, platform.clock, Out}),
      CodeCommands({Display, Options, Bbs, CommandLines, Screen, Console}),
      Markup({Options, State, Backticks, Controls, Data, CodeCommands}),
      Replay({Options, Console, Terminal, Screen, Out}),
      Device({Console, Terminal, Port, Markup, Keys, Screen, platform.screen}),
      Editor({Out, Screen, Console, Keys, Options}),
      Notices(Out, Language, Port) {
  // Done here because Device is built after Screen.
  Screen.AttachLocalAnsi(Device.Ansi());
  // Changes only the board in memory; ReadBoard writes it to the drive, so a mode set after Start
  // goes unseen until the next read.
  SetMode(mode);
}

void CallRig::Start() {
  Options.CallerDel = ReadCallerDel(platform.os);
  ReadBoard();
  State.DoorStarted = true;
  Port.LocalMode = Caller.LocalCaller();
  Port.SendBreak = Bbs.Modem.BreakOnPurge != 0;
  OpenCallerLine({Port, Caller, Bbs, platform.clock, platform.os, Out, Log}, LineOpening::kAtStart);
  Out.Install(Device);
  Screen.ClearScreen();
}

int CallRig::RunCall(const std::function<void(CallRig&)>& body) {
  const int code = EndCode([&] {
    // Virtual, so a derived rig's Start runs here; an end raised in it skips the body.
    Start();
    // Flushed before clearing, or start-up bytes still held in Port would later count as the
    // body's output.
    Port.Flush();
    sim.line.sent.clear();
    body(*this);
  });
  // Outside EndCode, so output still pending is flushed even when the body was cut short by an
  // end.
  Port.Flush();
  return code;
}

const std::string& CallRig::Sent() {
  Port.Flush();
  return sim.line.sent;
}

}  // namespace nimb::test
