/*
 * Lays out the WAV header and makes samples from tone changes. ToneTimeline::Change renders the
 * span that has just ended through SquareWave::Fill and passes it to the sink, so a tone's samples
 * come out only at the following change; the last tone needs one more call. The wave's phase and
 * the count of samples produced carry over between calls.
 */
#include "platform/wav_writer.h"

#include <algorithm>
#include <vector>

namespace nimb {

namespace {

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr std::size_t kPieceSamples = 4096;

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t sampleRate,
                                                    std::uint32_t dataBytes) {
  constexpr std::uint16_t kChannels = 1;
  constexpr std::uint16_t kBitsPerSample = 16;
  constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
  std::array<std::uint8_t, kWavHeaderBytes> header{};
  std::uint8_t* p = header.data();
  std::copy_n("RIFF", 4, p);
  // This size leaves out the first 8 bytes of the header, hence 44 - 8 = 36: 1000 bytes of samples
  // give 1036.
  Put32(p + 4, 36 + dataBytes);
  std::copy_n("WAVE", 4, p + 8);
  std::copy_n("fmt ", 4, p + 12);
  Put32(p + 16, 16);  // size of the format chunk
  Put16(p + 20, 1);   // PCM
  Put16(p + 22, kChannels);
  Put32(p + 24, sampleRate);
  Put32(p + 28, sampleRate * kBlockAlign);
  Put16(p + 32, kBlockAlign);
  Put16(p + 34, kBitsPerSample);
  std::copy_n("data", 4, p + 36);
  Put32(p + 40, dataBytes);
  return header;
}

void SquareWave::Fill(unsigned hertz, std::span<std::int16_t> out) {
  // Also keeps a zero rate away from the modulo below. The phase stays where it was.
  if (hertz == 0 || sampleRate_ == 0) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    return;
  }
  // The phase runs from 0 to sampleRate_ over one cycle and moves on by `hertz` each sample.
  const std::uint64_t step = hertz % sampleRate_;
  for (auto& sample : out) {
    // At 8000 samples a second and 1000 Hz the phase goes 0, 1000, 2000, 3000 (high), then 4000 to
    // 7000 (low), and wraps to 0.
    sample =
        2 * phase_ < sampleRate_ ? kSquareAmplitude : static_cast<std::int16_t>(-kSquareAmplitude);
    phase_ = (phase_ + step) % sampleRate_;
  }
}

void ToneTimeline::Change(std::uint64_t milliseconds, unsigned hertz, const Sink& sink) {
  if (!started_) {
    if (hertz == 0) return;
    started_ = true;
    start_ = last_ = milliseconds;
    hertz_ = hertz;
    wave_.Restart();
    return;
  }
  // Time that runs backwards would otherwise wrap the unsigned subtraction below into a huge
  // sample count.
  milliseconds = std::max(milliseconds, last_);
  // Counted from the first tone so that rounding does not add up: at 11025 Hz, forty spans of 1 ms
  // reach 441 samples, where 11 for each span would give 440.
  const std::uint64_t target = (milliseconds - start_) * sampleRate_ / 1000;
  std::vector<std::int16_t> piece;
  while (produced_ < target) {
    piece.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(target - produced_, kPieceSamples)));
    wave_.Fill(hertz_, piece);
    sink(piece);
    produced_ += piece.size();
  }
  // Only a tone after silence starts afresh; from tone to tone the phase runs on.
  if (hertz_ == 0 && hertz != 0) wave_.Restart();
  last_ = milliseconds;
  hertz_ = hertz;
}

}  // namespace nimb
