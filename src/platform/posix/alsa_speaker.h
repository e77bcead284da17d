// The PC speaker through ALSA: a square wave at the tone's frequency on a playback device. A
// playing thread writes the wave while a tone is on and stops the device while it is off. Not
// usable when the build has no ALSA or the device does not open.
#pragma once

#include <memory>
#include <string>

#include "platform/speaker.h"

namespace nimb {

class AlsaSpeaker final : public Speaker {
 public:
  explicit AlsaSpeaker(const std::string& device = "default");
  ~AlsaSpeaker() override;
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  bool Usable() const { return player_ != nullptr; }
  void ToneOn(unsigned hertz) override;
  void ToneOff() override;

 private:
  struct Player;
  std::unique_ptr<Player> player_;
};

}  // namespace nimb
