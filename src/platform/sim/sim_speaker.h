// The PC speaker in tests: every tone and silence with the virtual time it began.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "platform/speaker.h"

namespace nimb {

class SimSpeaker final : public Speaker {
 public:
  explicit SimSpeaker(const SimClock& clock) : clock_(clock) {}

  void ToneOn(unsigned hertz) override {
    events.push_back("on " + std::to_string(hertz) + "@" +
                     std::to_string(clock_.ElapsedMilliseconds()));
  }
  void ToneOff() override {
    events.push_back("off@" + std::to_string(clock_.ElapsedMilliseconds()));
  }

  // "on 800@1000", "off@1090", ...
  std::vector<std::string> events;

 private:
  const SimClock& clock_;
};

}  // namespace nimb
