// The PC speaker on this machine, chosen by NIMB_SPEAKER: a square wave through ALSA, the Linux
// console's tone, a WAV file of what would be played, the terminal bell, or nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/wav_writer.h"

namespace nimb {

// A square wave at the tone's frequency through an ALSA playback device. A playing thread writes
// the wave while a tone is on and stops the device while it is off. Not usable when the build
// has no ALSA or the device does not open.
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

// The Linux console's tone (KIOCSOUND with the timer divisor 1193180 / hertz, 0 = off). Tries the
// sysop's terminal (when it is a virtual console), then each device in turn; usable only where
// the tone ioctl works.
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

// Writes what would be played, tones and silences, as a mono 16-bit PCM WAV file. At every
// ToneOn/ToneOff the span since the previous one is written as the state that held during it;
// the header's sizes are brought up to date each time, so the file is always a valid WAV file.
// Recording starts at the first tone; a tone still on at the end is written up to then.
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

// The terminal bell: a tone that starts rings the bell once on the sysop's terminal; a change of
// frequency and the end of a tone make no sound. Not usable without a terminal (fd -1).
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

// The speaker for a NIMB_SPEAKER setting: `alsa` (or `alsa:DEVICE`), `console`, `bell`,
// `wav:PATH`, `off`, or `auto` (also empty or unknown: the first that works of alsa, console,
// bell, else silent). A chosen backend that cannot work gives a silent speaker and a note on
// stderr. `terminalFd` is the sysop's terminal (-1: none), not taken over. `milliseconds` times
// the WAV file's tones and silences; when empty, the clock's Now() is used (hundredths).
std::unique_ptr<Speaker> MakeSpeaker(std::string_view setting, Clock& clock, int terminalFd,
                                     std::function<std::uint64_t()> milliseconds = {});

}  // namespace nimb
