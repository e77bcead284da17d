// The PC speaker switched off (NIMB_SPEAKER=off), and what stands for one that cannot work.
#pragma once

#include "platform/speaker.h"

namespace nimb {

class SilentSpeaker final : public Speaker {
 public:
  void ToneOn(unsigned hertz) override;
  void ToneOff() override;
};

}  // namespace nimb
