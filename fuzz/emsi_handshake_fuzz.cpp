// The IEMSI handshake with whatever the caller's terminal answers: the replies arrive at their
// own moments while the handshake waits for an acknowledgement, on the caller's line and the
// door's idle point alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/emsi_handshake.h"
#include "fuzz_call.h"
#include "fuzz_input.h"
#include "harness/call_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::test::CallRig rig;
  nimb::fuzz::PrepareCall(rig.board, rig.sim);
  const bool enter = input.Flag();
  std::uint64_t at = 0;
  auto& sim = rig.sim;
  while (!input.Empty()) {
    at += input.Byte() * 40u;
    const std::string piece(input.Piece());
    sim.clock.At(at, [&sim, piece] { sim.line.Type(piece); });
  }
  rig.RunCall([&](nimb::test::CallRig& call) {
    const std::uint64_t start = rig.sim.clock.ElapsedMilliseconds();
    nimb::EmsiHandshake handshake({call.Out, call.Port, call.platform.clock, call.Wait});
    handshake.Exchange(enter);
    // Three requests of about ten seconds each at most.
    nimb::fuzz::Require(rig.sim.clock.ElapsedMilliseconds() - start <= 3 * 11'000,
                        "the handshake outlasted its wait");
  });
  return 0;
}
