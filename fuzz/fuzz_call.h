// What every fuzz input's call has: the caller's terminal taken from a byte, the board's message
// base in C:\RA\ (the data codes read it), and a caller who hangs up an hour of virtual time on
// at the latest, so that whatever waits for keys comes to an end.
#pragma once

#include <cstdint>

#include "harness/caller_mode.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::fuzz {

inline test::CallerMode CallerModeFrom(std::uint8_t byte) {
  return static_cast<test::CallerMode>(byte % 3);
}

inline void PrepareCall(test::TestBoard& board, test::SimPlatform& sim) {
  board.config.MessageBaseDir = "C:\\RA\\";
  sim.clock.At(3'600'000, [&sim] { sim.line.DropCarrier(); });
}

// Nothing the caller or a file sent may have started a program.
inline bool RanNoProgram(const test::SimPlatform& sim) {
  return sim.os.ProgramRuns().empty();
}

}  // namespace nimb::fuzz
