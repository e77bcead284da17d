// The caller's key translation: arbitrary bytes on the line, arriving in pieces, read through
// the heartbeat as keys until none is left. Nothing the caller types may start a program: the
// sysop's hotkeys are bound and the door's runner of programs is there, as in a door.
#include <cstddef>
#include <cstdint>

#include "fuzz_call.h"
#include "fuzz_input.h"
#include "harness/hotkeys_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::test::HotkeysRig rig(nimb::fuzz::CallerModeFrom(input.Byte()));
  nimb::fuzz::PrepareCall(rig.board, rig.sim);
  rig.RunCall([&](nimb::test::HotkeysRig& call) {
    while (!input.Empty()) {
      rig.sim.line.Type(input.Piece());
      while (call.Keys.InputPoll()) call.Keys.ReadKey();
    }
  });
  nimb::fuzz::Require(nimb::fuzz::RanNoProgram(rig.sim), "the caller's keys started a program");
  return 0;
}
