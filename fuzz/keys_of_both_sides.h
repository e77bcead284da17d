// Keys of both sides out of a fuzz input: each pair of bytes is a side and a key, the sysop's
// extended keys among them; each side's keys are typed at their own moments of virtual time.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "harness/sim_platform.h"

namespace nimb::fuzz {

// Schedules the input's keys from `start` on, 50 ms apart; returns the moment behind the last.
inline std::uint64_t ScheduleKeys(FuzzInput& input, test::SimPlatform& sim, std::uint64_t start) {
  std::uint64_t at = start;
  while (!input.Empty()) {
    const std::uint8_t side = input.Byte();
    const std::uint8_t key = input.Byte();
    at += 50;
    switch (side % 4) {
      case 0:
        sim.clock.At(at, [&sim, key] { sim.line.Type(std::string(1, static_cast<char>(key))); });
        break;
      case 1:
        sim.clock.At(at,
                     [&sim, key] { sim.keyboard.Type(std::string(1, static_cast<char>(key))); });
        break;
      case 2:
        sim.clock.At(at, [&sim, key] { sim.keyboard.Extended(key); });
        break;
      default:
        // An escape sequence that arrives at once (a cursor key), or its start alone.
        sim.clock.At(at,
                     [&sim, key] { sim.line.Type(std::string("\x1B[") + static_cast<char>(key)); });
        break;
    }
  }
  return at;
}

}  // namespace nimb::fuzz
