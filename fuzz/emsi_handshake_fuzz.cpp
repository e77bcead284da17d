// The IEMSI handshake with whatever the caller's terminal answers: the replies arrive at their
// own moments while the door waits for an acknowledgement.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/emsi_handshake.h"
#include "door_rig.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::fuzz::DoorRig rig;
  const bool enter = input.Flag();
  std::uint64_t at = 0;
  auto& sim = rig.sim;
  while (!input.Empty()) {
    at += input.Byte() * 40u;
    const std::string piece(input.Piece());
    sim.clock.At(at, [&sim, piece] { sim.line.Type(piece); });
  }
  rig.Run([&](nimb::Door& door) {
    const std::uint64_t start = rig.sim.clock.ElapsedMilliseconds();
    nimb::EmsiHandshake handshake({door.Out, door.Port, door.platform.clock, door.Wait});
    handshake.Exchange(enter);
    // Three requests of about ten seconds each at most.
    nimb::fuzz::Require(rig.sim.clock.ElapsedMilliseconds() - start <= 3 * 11'000,
                        "the handshake outlasted its wait");
  });
  return 0;
}
