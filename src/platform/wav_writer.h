// What a speaker would play, as PCM samples: the square wave of a tone, the timeline of tones and
// silences in samples, and the header of a mono 16-bit PCM WAV file. No input or output here; the
// WAV speaker backend writes what these produce.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace nimb {

inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::int16_t kSquareAmplitude = 12000;

// The 44-byte header of a mono 16-bit PCM WAV file holding `dataBytes` bytes of samples.
std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t sampleRate,
                                                    std::uint32_t dataBytes);

// A square wave that keeps its phase from one piece to the next, so a tone written in pieces, or
// whose frequency changes, has no seams. The phase is counted exactly in samples (no drift).
class SquareWave {
 public:
  explicit SquareWave(std::uint32_t sampleRate) : sampleRate_(sampleRate) {}

  // Starts the next tone at the beginning of its high half.
  void Restart() { phase_ = 0; }
  // Fills `out` with the wave at `hertz`, high half first; 0 Hz gives silence.
  void Fill(unsigned hertz, std::span<std::int16_t> out);

 private:
  std::uint32_t sampleRate_;
  std::uint64_t phase_ = 0;  // position in the period, in units of 1/sampleRate of a cycle
};

// Turns tone changes at given times into samples. At each change the span since the previous
// change is produced as the state that held during it (the tone's square wave, or zeros). Sample
// counts follow the time since the first tone, not span by span, so many short spans add up to
// the right length. Time before the first tone is not recorded; time that runs backwards counts
// as none.
class ToneTimeline {
 public:
  using Sink = std::function<void(std::span<const std::int16_t>)>;

  explicit ToneTimeline(std::uint32_t sampleRate) : sampleRate_(sampleRate), wave_(sampleRate) {}

  // At `milliseconds`, the sound becomes `hertz` (0 = silence). The samples of the span just
  // ended go to `sink`, in pieces of bounded size.
  void Change(std::uint64_t milliseconds, unsigned hertz, const Sink& sink);

  unsigned Hertz() const { return hertz_; }
  std::uint64_t SamplesProduced() const { return produced_; }

 private:
  std::uint32_t sampleRate_;
  SquareWave wave_;
  bool started_ = false;
  std::uint64_t start_ = 0;  // milliseconds of the first tone
  std::uint64_t last_ = 0;   // milliseconds of the latest change
  unsigned hertz_ = 0;
  std::uint64_t produced_ = 0;
};

}  // namespace nimb
