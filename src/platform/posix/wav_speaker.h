// The PC speaker as a WAV file: what would be played, tones and silences, as mono 16-bit PCM.
// At every ToneOn/ToneOff the span since the previous one is written as the state that held
// during it; the header's sizes are brought up to date each time, so the file is always a valid
// WAV file. Recording starts at the first tone; a tone still on at the end is written up to then.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/speaker.h"
#include "platform/wav_writer.h"

namespace nimb {

class WavSpeaker final : public Speaker {
 public:
  static constexpr std::uint32_t kDefaultSampleRate = 22050;

  WavSpeaker(const std::string& path, std::function<std::uint64_t()> milliseconds,
             std::uint32_t sampleRate = kDefaultSampleRate);
  ~WavSpeaker() override;
  WavSpeaker(const WavSpeaker&) = delete;
  WavSpeaker& operator=(const WavSpeaker&) = delete;

  bool Usable() const { return fd_ >= 0; }
  void ToneOn(unsigned hertz) override;
  void ToneOff() override { Change(0); }

 private:
  void Change(unsigned hertz);
  void Write(std::span<const std::int16_t> samples);
  void FixHeader();

  int fd_ = -1;
  std::function<std::uint64_t()> milliseconds_;
  std::uint32_t sampleRate_;
  ToneTimeline timeline_;
  std::uint32_t dataBytes_ = 0;
};

}  // namespace nimb
