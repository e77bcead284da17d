// One pager run on the simulated platform: the test board, a fresh Door and Pager for it, and
// the files the run leaves behind in the door's directory and the board's.
#pragma once

#include <memory>
#include <string>

#include "door/door.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"
#include "pager/pager.h"

namespace nimb::test {

class PagerFixture {
 public:
  // Writes the board as it stands (adjust `board` first) and builds a new door and pager on it.
  // Files the door wrote in an earlier run (ZOMB.LOG, RA.LOG) stay.
  // The caller answers the reason prompt with Enter (no reason), so a run ends at once.
  void Prepare() {
    board.WriteTo(sim.os);
    sim.keyboard.keys.clear();
    sim.keyboard.Type("\r");
    door = std::make_unique<Door>(sim.platform);
    pager = std::make_unique<zombrel::Pager>(*door);
  }

  // Prepares and runs the pager's main sequence to its end; returns the exit code.
  int RunPagerMain() {
    Prepare();
    return RunPrepared();
  }
  // Runs the main sequence on the door made by the last Prepare.
  int RunPrepared() {
    return door->Run([this] { pager->PagerMain(); });
  }

  std::string DoorFile(const std::string& name) const { return sim.os.ReadFile("DOOR/" + name); }
  std::string SystemLog() const { return sim.os.ReadFile("RA/RA.LOG"); }
  std::string ExitInfoBytes() const { return sim.os.ReadFile("RA/EXITINFO.BBS"); }
  // The sysop's line for a pager screen the door lacks.
  std::string MissingScreenNote(const std::string& name = "ZOMBAIN.ANS") const {
    return "The pager's screen " + name + " in " + sim.os.Root() +
           "/DOOR/ANSIS: not found or not readable [C:\\DOOR\\ANSIS\\" + name +
           "]; the caller saw nothing in its place.";
  }

  SimPlatform sim;
  TestBoard board;
  std::unique_ptr<Door> door;
  std::unique_ptr<zombrel::Pager> pager;
};

}  // namespace nimb::test
