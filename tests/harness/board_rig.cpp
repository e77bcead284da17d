/*
 * Builds the board-side objects over one simulated platform, then fills them by writing a test
 * board to its drive and reading it back. Construction only wires references and finds
 * directories; ReadBoard does the loading. EndCode turns an end thrown by a run into a number.
 */
#include "harness/board_rig.h"

#include "support/failures.h"

namespace nimb::test {

int EndCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const DoorExit& end) {
    return end.code;
  } catch (const RuntimeFailure& failure) {
    return failure.number();
  }
  return 0;
}

// Members are built in the header's order, so ownSim_ exists before sim binds to it. Language is
// handed Wait and Log before their constructors have run.
BoardRig::BoardRig(SimPlatform* simulated, PlatformParts own)
    : ownSim_(simulated ? nullptr : std::make_unique<SimPlatform>()),
      sim(simulated ? *simulated : *ownSim_),
      platform{sim.os,
               sim.clock,
               own.screen ? *own.screen : sim.screen,
               own.keyboard ? *own.keyboard : sim.keyboard,
               sim.speaker,
               sim.line},
      Console(Video, platform.screen),
      Out(Console, platform.os),
      Notes(platform.os),
      Node(platform.os),
      Bbs(platform.os, Out, Notes),
      Caller(platform.os, platform.clock, Bbs, Out, Notes),
      Language({platform.os, Bbs, Caller, Options, Out, Wait, Log}),
      Dates(platform.clock, Caller, Language),
      Log(platform.os, Bbs, Caller, Dates),
      Board(platform.os, platform.clock, Bbs, Caller, Notes),
      Signals(platform.os, Log),
      Wait({platform.os, platform.clock, platform.screen, Video, platform.serial, Signals}) {
  Notes.AttachLog(Log);
  // The door's own directories are known from its construction on, as a door's are.
  Bbs.FindDirectories();
}

void BoardRig::ReadBoard(const std::function<void()>& files) {
  board.WriteTo(sim.os);
  // Runs after the board is written, so its files replace the board's, and before anything is
  // read.
  if (files) files();
  Bbs.FindDirectories();
  Bbs.Reset();
  Bbs.DetectBoard();
  Caller.ReadExitInfo();
  Caller.ReadDoorInfo();
  Language.LoadLanguage();
  Language.TakeStartTexts();
  Caller.TakeTerminalModes();
}

}  // namespace nimb::test
