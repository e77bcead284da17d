// The PC speaker as the terminal bell: a tone that starts rings the bell once on the sysop's
// terminal; a change of frequency and the end of a tone make no sound. Not usable without a
// terminal (fd -1).
#pragma once

#include "platform/speaker.h"

namespace nimb {

class BellSpeaker final : public Speaker {
 public:
  explicit BellSpeaker(int terminalFd) : fd_(terminalFd) {}

  bool Usable() const { return fd_ >= 0; }
  void ToneOn(unsigned hertz) override;
  void ToneOff() override { on_ = false; }

 private:
  int fd_;
  bool on_ = false;
};

}  // namespace nimb
