// The sysop's keyboard: PC key codes, an extended key as 0 and then its scan code.
#pragma once

#include <cstdint>

namespace nimb {

inline constexpr std::uint8_t kShiftRight = 0x01;
inline constexpr std::uint8_t kShiftLeft = 0x02;
inline constexpr std::uint8_t kScrollLock = 0x10;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyWaiting() = 0;
  // The next byte of the key stream (0 and then the scan code for an extended key).
  virtual std::uint8_t ReadKey() = 0;
  // BIOS shift flags: bit 0/1 the Shift keys, bit 4 Scroll Lock.
  virtual std::uint8_t ShiftFlags() = 0;
  // Descriptor that becomes readable when a key arrives, for idle waits; -1 when none.
  virtual int WaitDescriptor() const { return -1; }
  // The byte read last came from a console attached to the door, not from the sysop's own
  // keyboard.
  virtual bool LastKeyFromConsole() const { return false; }
};

}  // namespace nimb
