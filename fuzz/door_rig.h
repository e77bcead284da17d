// A whole door on the simulated platform for one fuzz input, for the fuzzers of what only a door
// runs (its start on damaged files, the pager, the chat's way in): the tests' board written into
// a fresh temporary drive, a door built on it and started, the body run inside the door's run
// (which catches the door's end and runs the shut-down). Each input gets its own rig, so no
// state carries from one input to the next.
#pragma once

#include <functional>
#include <memory>

#include "door/door.h"
#include "fuzz_call.h"

namespace nimb::fuzz {

class DoorRig {
 public:
  explicit DoorRig(test::CallerMode mode = test::CallerMode::Ansi) {
    test::SetCallerMode(board, mode);
    PrepareCall(board, sim);
  }

  // Writes the board (then `files`, the damaged ones over it), builds the door, starts it and
  // runs the body. Returns the door's exit code.
  int Run(const std::function<void(Door&)>& body, const std::function<void()>& files = {}) {
    board.WriteTo(sim.os);
    if (files) files();
    door = std::make_unique<Door>(sim.platform);
    return door->Run([&] {
      door->DoorStart();
      door->Port.Flush();
      body(*door);
      door->Port.Flush();
    });
  }

  test::SimPlatform sim;
  test::TestBoard board;
  std::unique_ptr<Door> door;
};

}  // namespace nimb::fuzz
