// Keys of both sides out of a fuzz input: each pair of bytes is a side and a key, the sysop's
// extended keys among them; each side's keys are typed at their own moments of virtual time.
#pragma once

#include <cstdint>
#include <string>

#include "door_rig.h"
#include "fuzz_input.h"

namespace nimb::fuzz {

// Schedules the input's keys from `start` on, 50 ms apart; returns the moment behind the last.
inline std::uint64_t ScheduleKeys(FuzzInput& input, DoorRig& rig, std::uint64_t start) {
  std::uint64_t at = start;
  while (!input.Empty()) {
    const std::uint8_t side = input.Byte();
    const std::uint8_t key = input.Byte();
    at += 50;
    auto& sim = rig.sim;
    switch (side % 4) {
      case 0:
        rig.sim.clock.At(at,
                         [&sim, key] { sim.line.Type(std::string(1, static_cast<char>(key))); });
        break;
      case 1:
        rig.sim.clock.At(
            at, [&sim, key] { sim.keyboard.Type(std::string(1, static_cast<char>(key))); });
        break;
      case 2:
        rig.sim.clock.At(at, [&sim, key] { sim.keyboard.Extended(key); });
        break;
      default:
        // An escape sequence that arrives at once (a cursor key), or its start alone.
        rig.sim.clock.At(
            at, [&sim, key] { sim.line.Type(std::string("\x1B[") + static_cast<char>(key)); });
        break;
    }
  }
  return at;
}

}  // namespace nimb::fuzz
