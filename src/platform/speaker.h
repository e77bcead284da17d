// The PC speaker.
#pragma once

namespace nimb {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void ToneOn(unsigned hertz) = 0;
  virtual void ToneOff() = 0;
};

}  // namespace nimb
