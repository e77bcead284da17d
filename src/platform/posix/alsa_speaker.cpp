#include "platform/posix/alsa_speaker.h"

#if NIMB_HAVE_ALSA
#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/wav_writer.h"
#endif

namespace nimb {

#if NIMB_HAVE_ALSA

namespace {

constexpr unsigned kAlsaRate = 22050;
constexpr unsigned kAlsaLatencyMicroseconds = 40000;  // the device's buffer: how late a change is
constexpr std::size_t kAlsaPieceFrames = 256;         // about 12 ms: the wave is written in these
constexpr int kAlsaRetries = 8;

// ALSA reports a missing card on stderr by itself; the door says what it needs to.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

struct AlsaSpeaker::Player {
  snd_pcm_t* pcm = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  std::chrono::microseconds ahead;  // the device's buffer: how far the wave may run ahead
  unsigned hertz = 0;               // what should sound: 0 = nothing
  bool quit = false;
  std::thread thread;

  Player(snd_pcm_t* device, std::chrono::microseconds buffer) : pcm(device), ahead(buffer) {}

  ~Player() {
    if (thread.joinable()) {
      {
        std::lock_guard lock(mutex);
        quit = true;
      }
      changed.notify_one();
      thread.join();
    }
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
  }

  void Set(unsigned newHertz) {
    {
      std::lock_guard lock(mutex);
      if (hertz == newHertz) return;
      hertz = newHertz;
    }
    changed.notify_one();
  }

  // Writes all of `frames`; false when the device has failed for good.
  bool WriteAll(std::span<const std::int16_t> frames) {
    int failures = 0;
    while (!frames.empty()) {
      const snd_pcm_sframes_t written =
          snd_pcm_writei(pcm, frames.data(), static_cast<snd_pcm_uframes_t>(frames.size()));
      if (written < 0) {
        if (++failures > kAlsaRetries || snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0)
          return false;
        continue;
      }
      failures = 0;
      frames = frames.subspan(static_cast<std::size_t>(written));
    }
    return true;
  }

  // The playing thread. While a tone is on it writes the wave piece by piece; a change of
  // frequency takes effect at the next piece. The device's blocking writes pace it, and so does
  // the time played so far, should a device take samples faster than it plays them: it never
  // runs more than the device's buffer ahead. While off it stops the device at once and sleeps
  // until the next change.
  void Run() {
    using std::chrono::steady_clock;
    SquareWave wave(kAlsaRate);
    std::vector<std::int16_t> piece(kAlsaPieceFrames);
    bool playing = false;
    steady_clock::time_point started;
    std::uint64_t frames = 0;  // written since the tone started
    std::unique_lock lock(mutex);
    for (;;) {
      if (!playing) changed.wait(lock, [this] { return quit || hertz != 0; });
      if (quit) return;
      const unsigned now = hertz;
      lock.unlock();
      bool ok = true;
      if (now == 0) {
        snd_pcm_drop(pcm);
        playing = false;
      } else {
        if (!playing) {
          wave.Restart();
          ok = snd_pcm_prepare(pcm) >= 0;
          playing = true;
          started = steady_clock::now();
          frames = 0;
        }
        wave.Fill(now, piece);
        ok = ok && WriteAll(piece);
        frames += piece.size();
      }
      lock.lock();
      if (!ok) {
        // The device is gone: stay silent until the speaker is closed.
        changed.wait(lock, [this] { return quit; });
        return;
      }
      if (playing) {
        const auto due = started + std::chrono::microseconds(frames * 1000000 / kAlsaRate) - ahead;
        changed.wait_until(lock, due, [this, now] { return quit || hertz != now; });
      }
    }
  }
};

AlsaSpeaker::AlsaSpeaker(const std::string& device) {
  snd_lib_error_set_handler(QuietAlsa);
  snd_pcm_t* pcm = nullptr;
  // Opened without blocking, so a busy device fails instead of hanging the door's start.
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kAlsaRate, 1,
                         kAlsaLatencyMicroseconds) < 0) {
    snd_pcm_close(pcm);
    return;
  }
  snd_pcm_uframes_t bufferFrames = 0;
  snd_pcm_uframes_t periodFrames = 0;
  if (snd_pcm_get_params(pcm, &bufferFrames, &periodFrames) < 0 || bufferFrames == 0)
    bufferFrames = kAlsaRate * kAlsaLatencyMicroseconds / 1000000;
  auto player = std::make_unique<Player>(
      pcm, std::chrono::microseconds(std::uint64_t{bufferFrames} * 1000000 / kAlsaRate));
  try {
    player->thread = std::thread([p = player.get()] { p->Run(); });
  } catch (const std::system_error&) {
    return;  // no thread, no sound; the player closes the device
  }
  player_ = std::move(player);
}

AlsaSpeaker::~AlsaSpeaker() = default;

void AlsaSpeaker::ToneOn(unsigned hertz) {
  if (player_) player_->Set(hertz);
}

void AlsaSpeaker::ToneOff() {
  if (player_) player_->Set(0);
}

#else  // built without ALSA: never usable

struct AlsaSpeaker::Player {};

AlsaSpeaker::AlsaSpeaker(const std::string&) {}
AlsaSpeaker::~AlsaSpeaker() = default;
void AlsaSpeaker::ToneOn(unsigned) {}
void AlsaSpeaker::ToneOff() {}

#endif

}  // namespace nimb
