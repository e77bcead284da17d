// The speaker of a door with an attachable console: whatever plays the tone here (or nothing),
// the attached clients are told each switch, so a sysop elsewhere hears the same tones and
// silences.
#pragma once

#include "platform/posix/console_server.h"
#include "platform/speaker.h"

namespace nimb {

class TeeSpeaker final : public Speaker {
 public:
  TeeSpeaker(Speaker& local, ConsoleServer& console) : local_(local), console_(console) {}

  void ToneOn(unsigned hertz) override {
    local_.ToneOn(hertz);
    console_.Tone(hertz);
  }
  void ToneOff() override {
    local_.ToneOff();
    console_.Tone(0);
  }

 private:
  Speaker& local_;
  ConsoleServer& console_;
};

}  // namespace nimb
