// A key of the sysop's keyboard alone, as a hotkey's prompt on the status rows reads it: the
// caller's keys wait in the line meanwhile.
#pragma once

#include <cstdint>

namespace nimb {

class Keyboard;
class Waits;

// Waits (at the door's idle point) for a key of the local keyboard; an extended key answers 0
// (its scan code is read and dropped).
std::uint8_t ReadLocalKey(Keyboard& keyboard, Waits& waits);

}  // namespace nimb
