// The door's two ways of waiting. Both first bring both sides up to date (the caller's pending
// output is written, the sysop's screen redrawn) and end the door when a termination signal has
// come; the door implements them, the layers that wait are given them.
#pragma once

#include <cstdint>

namespace nimb {

class Waits {
 public:
  // Gives the machine away until input may be waiting or at most `milliseconds` have passed.
  virtual void Idle(std::uint32_t milliseconds) = 0;
  // A plain delay of `milliseconds`.
  virtual void Delay(std::uint32_t milliseconds) = 0;

 protected:
  ~Waits() = default;
};

}  // namespace nimb
