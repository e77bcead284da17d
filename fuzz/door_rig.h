// A whole door on the simulated platform for one fuzz input: the tests' board written into a
// fresh temporary drive, a door built on it and started, the body run inside the door's run
// (which catches the door's end and runs the shut-down). Each input gets its own rig, so no
// state carries from one input to the next.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "door/door.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::fuzz {

enum class CallerTerminal { Plain, Ansi, Avatar };

class DoorRig {
 public:
  explicit DoorRig(CallerTerminal terminal = CallerTerminal::Ansi) {
    board.exitInfo.BaudRate = 19200;
    board.exitInfo.Attribute1 = terminal == CallerTerminal::Plain ? 0 : 0x08;
    board.exitInfo.Attribute2 = terminal == CallerTerminal::Avatar ? 0x02 : 0;
    board.config.MessageBaseDir = "C:\\RA\\";
    // The body's keys end at the latest when the caller hangs up, an hour of virtual time on.
    sim.clock.At(3'600'000, [this] { sim.line.DropCarrier(); });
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

  // Nothing the caller or a file sent may have started a program.
  bool RanNoProgram() const { return sim.os.ProgramRuns().empty(); }

  test::SimPlatform sim;
  test::TestBoard board;
  std::unique_ptr<Door> door;
};

inline CallerTerminal TerminalFrom(std::uint8_t byte) {
  return static_cast<CallerTerminal>(byte % 3);
}

}  // namespace nimb::fuzz
