// A door started for a remote caller on the simulated line, for tests of what the caller
// receives: `RunDoor(body)` starts the door, forgets what start-up sent, runs the body inside the
// door's run and ends it.
#pragma once

#include <functional>
#include <memory>

#include "door/door.h"
#include "harness/caller_mode.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::test {

class RemoteDoorTest {
 public:
  explicit RemoteDoorTest(CallerMode mode = CallerMode::Ansi) { SetMode(mode); }

  void SetMode(CallerMode mode) { SetCallerMode(board, mode); }

  int RunDoor(const std::function<void(Door&)>& body) {
    board.WriteTo(sim.os);
    door = std::make_unique<Door>(sim.platform);
    return door->Run([&] {
      door->DoorStart();
      door->Port.Flush();
      sim.line.sent.clear();
      body(*door);
      door->Port.Flush();
    });
  }

  // What the caller received since start-up, flushed.
  const std::string& Sent() {
    door->Port.Flush();
    return sim.line.sent;
  }

  SimPlatform sim;
  TestBoard board;
  std::unique_ptr<Door> door;
};

}  // namespace nimb::test
