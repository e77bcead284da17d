// The caller's key translation: arbitrary bytes on the line, arriving in pieces, read as keys
// until none is left. Nothing the caller types may start a program.
#include <cstddef>
#include <cstdint>

#include "door_rig.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::fuzz::DoorRig rig(nimb::fuzz::TerminalFrom(input.Byte()));
  rig.Run([&](nimb::Door& door) {
    while (!input.Empty()) {
      rig.sim.line.Type(input.Piece());
      while (door.Keys.InputPoll()) door.Keys.ReadKey();
    }
  });
  nimb::fuzz::Require(rig.RanNoProgram(), "the caller's keys started a program");
  return 0;
}
