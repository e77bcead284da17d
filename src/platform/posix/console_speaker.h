// The PC speaker as the Linux console's tone (KIOCSOUND with the timer divisor 1193180 / hertz,
// 0 = off). Tries the sysop's terminal (when it is a virtual console), then each device in turn;
// usable only where the tone ioctl works.
#pragma once

#include <string>
#include <vector>

#include "platform/speaker.h"

namespace nimb {

class ConsoleSpeaker final : public Speaker {
 public:
  explicit ConsoleSpeaker(int terminalFd,
                          const std::vector<std::string>& devices = {"/dev/tty0", "/dev/console"});
  ~ConsoleSpeaker() override;
  ConsoleSpeaker(const ConsoleSpeaker&) = delete;
  ConsoleSpeaker& operator=(const ConsoleSpeaker&) = delete;

  bool Usable() const { return fd_ >= 0; }
  void ToneOn(unsigned hertz) override;
  void ToneOff() override;

  // The timer divisor for a frequency, kept within the 16 bits of the timer.
  static unsigned long Divisor(unsigned hertz);

 private:
  int fd_ = -1;
};

}  // namespace nimb
