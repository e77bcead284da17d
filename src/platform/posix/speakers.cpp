#include "platform/posix/speakers.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/headless.h"

#if NIMB_HAVE_ALSA
#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace nimb {

namespace {

bool WriteFully(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

// ---- ALSA ----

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

// ---- the Linux console ----

namespace {

constexpr unsigned long kTimerHertz = 1193180;

// A descriptor of a terminal on which the tone ioctl works (silencing it as the test), or -1.
int ToneDescriptor(int fd) {
  if (fd < 0) return -1;
  if (isatty(fd) && ioctl(fd, KIOCSOUND, 0UL) == 0) return fd;
  close(fd);
  return -1;
}

}  // namespace

unsigned long ConsoleSpeaker::Divisor(unsigned hertz) {
  if (hertz == 0) return 0;
  const unsigned long divisor = kTimerHertz / hertz;
  if (divisor < 1) return 1;
  if (divisor > 0xFFFF) return 0xFFFF;
  return divisor;
}

ConsoleSpeaker::ConsoleSpeaker(int terminalFd, const std::vector<std::string>& devices) {
  if (terminalFd >= 0) fd_ = ToneDescriptor(fcntl(terminalFd, F_DUPFD_CLOEXEC, 0));
  for (const auto& device : devices) {
    if (fd_ >= 0) break;
    fd_ = ToneDescriptor(open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  }
}

ConsoleSpeaker::~ConsoleSpeaker() {
  if (fd_ < 0) return;
  ioctl(fd_, KIOCSOUND, 0UL);
  close(fd_);
}

void ConsoleSpeaker::ToneOn(unsigned hertz) {
  if (fd_ >= 0) ioctl(fd_, KIOCSOUND, Divisor(hertz));
}

void ConsoleSpeaker::ToneOff() {
  if (fd_ >= 0) ioctl(fd_, KIOCSOUND, 0UL);
}

// ---- the WAV file ----

namespace {

// The largest data chunk a WAV file can describe, in whole samples.
constexpr std::uint32_t kMaxDataBytes = (0xFFFFFFFFu - 36) & ~1u;

}  // namespace

WavSpeaker::WavSpeaker(const std::string& path, std::function<std::uint64_t()> milliseconds,
                       std::uint32_t sampleRate)
    : milliseconds_(std::move(milliseconds)), sampleRate_(sampleRate), timeline_(sampleRate) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  const auto header = WavHeader(sampleRate_, 0);
  if (!WriteFully(fd_, header.data(), header.size())) {
    close(fd_);
    fd_ = -1;
  }
}

WavSpeaker::~WavSpeaker() {
  if (fd_ < 0) return;
  Change(0);
  close(fd_);
}

void WavSpeaker::ToneOn(unsigned hertz) {
  Change(hertz);
}

void WavSpeaker::Change(unsigned hertz) {
  if (fd_ < 0) return;
  const std::uint32_t before = dataBytes_;
  timeline_.Change(milliseconds_(), hertz,
                   [this](std::span<const std::int16_t> samples) { Write(samples); });
  if (dataBytes_ != before) FixHeader();
}

void WavSpeaker::Write(std::span<const std::int16_t> samples) {
  if (fd_ < 0) return;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (const std::int16_t sample : samples) {
    if (dataBytes_ + bytes.size() >= kMaxDataBytes) break;
    const auto value = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  if (bytes.empty()) return;
  if (!WriteFully(fd_, bytes.data(), bytes.size())) {
    // A full disk, say: keep the file as it was last described and record no more.
    FixHeader();
    close(fd_);
    fd_ = -1;
    return;
  }
  dataBytes_ += static_cast<std::uint32_t>(bytes.size());
}

void WavSpeaker::FixHeader() {
  if (fd_ < 0) return;
  const auto header = WavHeader(sampleRate_, dataBytes_);
  std::size_t done = 0;
  while (done < header.size()) {
    const ssize_t written =
        pwrite(fd_, header.data() + done, header.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// ---- the terminal bell ----

void BellSpeaker::ToneOn(unsigned hertz) {
  if (hertz == 0) {
    ToneOff();
    return;
  }
  if (!on_ && fd_ >= 0) WriteFully(fd_, "\a", 1);
  on_ = true;
}

// ---- the choice ----

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::function<std::uint64_t()> MillisecondsOf(Clock& clock) {
  return [&clock]() -> std::uint64_t {
    const DateTime t = clock.Now();
    const std::int64_t milliseconds =
        DaysFromCivil(t.year, t.month, t.day) * 86400000 +
        ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 +
        static_cast<std::int64_t>(t.hundredths) * 10;
    return milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds) : 0;
  };
}

std::unique_ptr<Speaker> SilentBecause(std::string_view setting, const char* reason) {
  std::fprintf(stderr, "NIMB_SPEAKER=%.*s: %s; the speaker is silent.\n",
               static_cast<int>(setting.size()), setting.data(), reason);
  return std::make_unique<SilentSpeaker>();
}

}  // namespace

std::unique_ptr<Speaker> MakeSpeaker(std::string_view setting, Clock& clock, int terminalFd,
                                     std::function<std::uint64_t()> milliseconds) {
  const std::size_t colon = setting.find(':');
  const std::string kind = Lower(setting.substr(0, colon));
  const std::string argument(colon == std::string_view::npos ? std::string_view{}
                                                             : setting.substr(colon + 1));
  if (kind == "off") return std::make_unique<SilentSpeaker>();
  if (kind == "wav" && colon != std::string_view::npos) {
    auto wav = std::make_unique<WavSpeaker>(
        argument, milliseconds ? std::move(milliseconds) : MillisecondsOf(clock));
    if (!wav->Usable()) return SilentBecause(setting, "the file cannot be written");
    return wav;
  }
  if (kind == "alsa") {
    auto alsa = std::make_unique<AlsaSpeaker>(argument.empty() ? "default" : argument);
    if (!alsa->Usable()) return SilentBecause(setting, "no ALSA playback device");
    return alsa;
  }
  if (kind == "console") {
    auto console = std::make_unique<ConsoleSpeaker>(terminalFd);
    if (!console->Usable()) return SilentBecause(setting, "no console tone");
    return console;
  }
  if (kind == "bell") {
    auto bell = std::make_unique<BellSpeaker>(terminalFd);
    if (!bell->Usable()) return SilentBecause(setting, "no terminal");
    return bell;
  }
  // auto, empty or unknown: the first that works.
  if (auto alsa = std::make_unique<AlsaSpeaker>(); alsa->Usable()) return alsa;
  if (auto console = std::make_unique<ConsoleSpeaker>(terminalFd); console->Usable())
    return console;
  if (auto bell = std::make_unique<BellSpeaker>(terminalFd); bell->Usable()) return bell;
  return std::make_unique<SilentSpeaker>();
}

}  // namespace nimb
