/*
 * Checks the speaker backends and MakeSpeaker, which picks one from a setting. The WAV tests work
 * from the bottom up: first the header bytes, the wave generator and the timeline, then whole
 * files written by WavSpeaker and read back with ReadWav. Time in those tests comes from a
 * SimClock that moves when the test calls Advance, so sample counts are compared exactly, while
 * counts of periods get a small tolerance. The bell and console tests put a pipe where the
 * terminal would be and look at the bytes that reach it. The ALSA playback test is the one that
 * runs in real time, so it polls the growing output file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/alsa_speaker.h"
#include "platform/posix/bell_speaker.h"
#include "platform/posix/console_speaker.h"
#include "platform/posix/speaker_choice.h"
#include "platform/posix/wav_speaker.h"
#include "platform/silent_speaker.h"
#include "platform/sim/sim_clock.h"
#include "platform/wav_writer.h"

namespace nimb {
namespace {

namespace fs = std::filesystem;

// The timeline test below has counts worked out for 22050 samples a second (7 s give 154350), so a
// change of the default rate means new numbers there.
constexpr std::uint32_t kRate = WavSpeaker::kDefaultSampleRate;

// Puts four bytes together lowest first, as WAV files store them: 04 03 02 01 gives 0x01020304.
// Each byte is widened to unsigned before its shift, since a high byte of 0x80 or more shifted by
// 24 would not fit a signed int. The index is not checked, so the caller makes sure that at + 3 is
// inside.
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A file that cannot be opened gives an empty vector, which ReadWav then reports as "only 0
// bytes".
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Wav {
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
  // One sample is one moment in time because the file is mono; with more channels this would need
  // dividing by their number.
  double Seconds() const { return static_cast<double>(samples.size()) / rate; }
};

// Reads a file as a mono 16-bit PCM WAV file, failing the test when any header field or size is
// wrong.
std::optional<Wav> ReadWav(const fs::path& path) {
  const auto b = ReadBytes(path);
  // The fixed offsets below are read without bounds checks, so a file shorter than the header has
  // to be turned away first.
  if (b.size() < kWavHeaderBytes) {
    ADD_FAILURE() << "only " << b.size() << " bytes";
    return std::nullopt;
  }
  const std::string text(b.begin(), b.begin() + kWavHeaderBytes);
  EXPECT_EQ(text.substr(0, 4), "RIFF");
  // The RIFF size counts what follows the tag and the size field itself, hence the 8 bytes less.
  EXPECT_EQ(Get32(b, 4), b.size() - 8) << "RIFF size";
  EXPECT_EQ(text.substr(8, 4), "WAVE");
  EXPECT_EQ(text.substr(12, 4), "fmt ");
  EXPECT_EQ(Get32(b, 16), 16u);
  EXPECT_EQ(Get16(b, 20), 1u) << "PCM";
  EXPECT_EQ(Get16(b, 22), 1u) << "mono";
  Wav wav;
  wav.rate = Get32(b, 24);
  // One channel of two bytes per sample: the byte rate is twice the sample rate and a block is 2
  // bytes.
  EXPECT_EQ(Get32(b, 28), wav.rate * 2) << "byte rate";
  EXPECT_EQ(Get16(b, 32), 2u) << "block align";
  EXPECT_EQ(Get16(b, 34), 16u) << "bits";
  EXPECT_EQ(text.substr(36, 4), "data");
  const std::uint32_t dataBytes = Get32(b, 40);
  EXPECT_EQ(dataBytes, b.size() - kWavHeaderBytes) << "data size";
  // The checks above go on after a mismatch, so one run reports every wrong field. HasFailure
  // looks at the whole running test, so a failure from before this call also gives nullopt here.
  if (::testing::Test::HasFailure()) return std::nullopt;
  // The condition at + 1 < size keeps Get16 inside the buffer and leaves out an odd last byte.
  for (std::size_t at = kWavHeaderBytes; at + 1 < b.size(); at += 2)
    wav.samples.push_back(static_cast<std::int16_t>(Get16(b, at)));
  return wav;
}

// Full periods of a wave in samples [from, to): its rises from below zero to above.
int Rises(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int rises = 0;
  // Both samples of a pair must lie in the range, so the first pair starts at from + 1. A step
  // from silence to the high half is not a rise. A tone that starts high therefore shows one rise
  // fewer than its periods, about 399 for 400, which is one reason the callers allow a difference
  // of 2.
  for (std::size_t i = from + 1; i < to && i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] > 0) ++rises;
  return rises;
}

// An empty range counts as all zero. Indexing with at() throws when the range runs past the
// recording, so a file that is too short fails the test.
bool AllZero(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (s.at(i) != 0) return false;
  return true;
}

// The square wave is at plus or minus its amplitude and does not pass through zero, so a single
// zero sample inside a tone means a gap.
bool NoneZero(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (s.at(i) == 0) return false;
  return true;
}

// Multiplies before dividing, in 64 bits, and rounds down: 100 ms gives 2205 and 250 ms gives
// 5512, not 5512.5. Positions and expected sizes both use it.
std::size_t SampleAt(std::uint64_t milliseconds) {
  return static_cast<std::size_t>(milliseconds * kRate / 1000);
}

// Gives each test its own new directory and a clock that starts afresh, so tests can run side by
// side without sharing a file.
class WavSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it made over the X's, so the pattern has to be a string that can be
    // changed, and dir_ is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "zombrel-speaker-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ / "tones.wav";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The speaker reads the time through this fixture's clock_, so it must not outlive the fixture.
  std::unique_ptr<WavSpeaker> Open() {
    return std::make_unique<WavSpeaker>(path_.string(),
                                        [this] { return clock_.ElapsedMilliseconds(); });
  }

  fs::path dir_;
  fs::path path_;
  SimClock clock_;
};

TEST(WavHeader, DescribesMono16BitPcmOfTheGivenSize) {
  const auto h = WavHeader(8000, 16);
  // The RIFF size is 36 + 16 = 52. The rate 8000 is 0x1F40, stored as 64, 31, and the byte rate
  // 16000 is 0x3E80, stored as 128, 62.
  const std::array<std::uint8_t, kWavHeaderBytes> expected = {
      'R', 'I', 'F', 'F', 52, 0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
      ' ', 16,  0,   0,   0,  1, 0,   1,   0,   64,  31,  0,   0,   128, 62,
      0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a', 16,  0,   0,   0};
  EXPECT_EQ(h, expected);
  // A size with four different bytes shows up a swapped order. Adding 36 to the low byte 0x04
  // carries nothing over, so the next byte stays 0x03.
  const auto big = WavHeader(22050, 0x01020304);
  EXPECT_EQ(big[4], 0x04 + 36);
  EXPECT_EQ(big[5], 0x03);
  EXPECT_EQ(big[40], 0x04);
  EXPECT_EQ(big[43], 0x01);
}

TEST(WavSquareWave, HalfHighHalfLowAndSeamlessAcrossPieces) {
  SquareWave wave(8000);
  // Seven samples do not divide the period of ten, so the pieces end at different points of the
  // wave. A generator that began each piece afresh would fail at sample 7, which must still be
  // low.
  std::vector<std::int16_t> piece(7);
  std::vector<std::int16_t> all;
  for (int i = 0; i < 6; ++i) {  // 42 samples of 800 Hz = 4.2 periods of 10 samples
    wave.Fill(800, piece);
    all.insert(all.end(), piece.begin(), piece.end());
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i], i % 10 < 5 ? kSquareAmplitude : -kSquareAmplitude);
  }
  // The piece still holds samples from the last fill, so this also shows that silence is written
  // over them and not skipped.
  wave.Fill(0, piece);
  EXPECT_EQ(piece, std::vector<std::int16_t>(7, 0));
}

TEST(WavTimeline, SampleCountsFollowTheTimeSinceTheFirstTone) {
  ToneTimeline timeline(kRate);
  std::size_t received = 0;
  const auto sink = [&](std::span<const std::int16_t> s) { received += s.size(); };
  // A ToneOff before any tone, and time before the first tone, are not recorded.
  timeline.Change(100, 0, sink);
  // The first real tone sets time zero at 5000 ms. Nothing has passed since then, so no samples
  // come yet.
  timeline.Change(5000, 440, sink);
  EXPECT_EQ(received, 0u);
  // 1000 spans of 7 ms: 154350 samples, where rounding each span down would give 154000.
  std::uint64_t at = 5000;
  // A span of 7 ms is 154.35 samples. Counting from the first tone keeps the fraction that
  // rounding each span would lose. The last turn, i = 999, leaves the tone on.
  for (int i = 0; i < 1000; ++i) {
    at += 7;
    timeline.Change(at, i % 2 == 0 ? 0 : 440, sink);
  }
  EXPECT_EQ(received, 154350u);
  EXPECT_EQ(timeline.SamplesProduced(), 154350u);
  // Time that runs backwards produces nothing, and the count carries on from the latest time.
  timeline.Change(at - 1000, 440, sink);
  EXPECT_EQ(received, 154350u);
  // This is 2000 ms after the backward time but 1000 ms after the latest one, and exactly one
  // second of samples is expected.
  timeline.Change(at + 1000, 0, sink);
  EXPECT_EQ(received, 154350u + kRate);
  // An hour of silence arrives in pieces, never as one block.
  std::size_t largest = 0;
  // The hour is 79380000 samples, so a single block would take over 150 MB; the sink checks that
  // no piece is above 65536.
  timeline.Change(at + 1000 + 3600000, 0, [&](std::span<const std::int16_t> s) {
    received += s.size();
    largest = std::max(largest, s.size());
  });
  EXPECT_EQ(received, 154350u + kRate + 3600u * kRate);
  EXPECT_LE(largest, 65536u);
}

TEST_F(WavSpeakerTest, HalfASecondAt800Hertz) {
  {
    auto speaker = Open();
    ASSERT_TRUE(speaker->Usable());
    speaker->ToneOn(800);
    clock_.Advance(500);
    speaker->ToneOff();
  }
  const auto wav = ReadWav(path_);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->rate, kRate);
  EXPECT_EQ(wav->samples.size(), kRate / 2);
  EXPECT_NEAR(wav->Seconds(), 0.5, 0.001);
  const int periods = Rises(wav->samples, 0, wav->samples.size());
  EXPECT_NEAR(periods, 400, 2);
  EXPECT_TRUE(NoneZero(wav->samples, 0, wav->samples.size()));
}

TEST_F(WavSpeakerTest, SilenceBetweenTonesIsZerosOfItsLength) {
  {
    auto speaker = Open();
    clock_.Advance(1234);  // before the first tone: not recorded
    speaker->ToneOn(800);
    clock_.Advance(100);
    speaker->ToneOff();
    clock_.Advance(250);
    speaker->ToneOff();  // still silent: the silence goes on
    clock_.Advance(50);
    speaker->ToneOn(1000);
    clock_.Advance(200);
    speaker->ToneOff();
  }
  const auto wav = ReadWav(path_);
  ASSERT_TRUE(wav);
  const auto& s = wav->samples;
  // The recording runs from the first ToneOn: 100 ms of tone, 250 + 50 ms of silence and 200 ms of
  // tone make 600 ms. The 1234 ms before it do not count.
  ASSERT_EQ(s.size(), SampleAt(600));
  EXPECT_TRUE(NoneZero(s, 0, SampleAt(100)));
  EXPECT_NEAR(Rises(s, 0, SampleAt(100)), 80, 2);
  EXPECT_TRUE(AllZero(s, SampleAt(100), SampleAt(400)));
  EXPECT_TRUE(NoneZero(s, SampleAt(400), SampleAt(600)));
  EXPECT_NEAR(Rises(s, SampleAt(400), SampleAt(600)), 200, 2);
  // The second tone starts afresh on its high half.
  EXPECT_GT(s[SampleAt(400)], 0);
}

TEST_F(WavSpeakerTest, ToneChangesFrequencyMidway) {
  {
    auto speaker = Open();
    speaker->ToneOn(500);
    clock_.Advance(300);
    speaker->ToneOn(1500);
    clock_.Advance(200);
    speaker->ToneOff();
  }
  const auto wav = ReadWav(path_);
  ASSERT_TRUE(wav);
  const auto& s = wav->samples;
  ASSERT_EQ(s.size(), SampleAt(500));
  // No zero sample anywhere means that the change of frequency leaves no gap between the tones.
  EXPECT_TRUE(NoneZero(s, 0, s.size()));
  EXPECT_NEAR(Rises(s, 0, SampleAt(300)), 150, 2);
  EXPECT_NEAR(Rises(s, SampleAt(300), SampleAt(500)), 300, 2);
}

TEST_F(WavSpeakerTest, FileIsValidWhileOpenAndKeepsATrailingTone) {
  auto speaker = Open();
  EXPECT_EQ(ReadBytes(path_).size(), kWavHeaderBytes);  // valid and empty from the start
  speaker->ToneOn(800);
  clock_.Advance(100);
  speaker->ToneOff();
  {
    // The speaker is still open here, so the header sizes and the samples must already be in the
    // file after ToneOff, not only after the destructor.
    const auto wav = ReadWav(path_);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples.size(), SampleAt(100));
  }
  clock_.Advance(100);
  speaker->ToneOn(800);
  clock_.Advance(200);
  speaker.reset();  // the tone still on is written up to the end
  const auto wav = ReadWav(path_);
  ASSERT_TRUE(wav);
  // 100 ms of tone, 100 ms of silence and the 200 ms that were still sounding at the reset.
  ASSERT_EQ(wav->samples.size(), SampleAt(400));
  EXPECT_TRUE(AllZero(wav->samples, SampleAt(100), SampleAt(200)));
  EXPECT_TRUE(NoneZero(wav->samples, SampleAt(200), SampleAt(400)));
}

TEST_F(WavSpeakerTest, SoxReadsTheLength) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  {
    auto speaker = Open();
    speaker->ToneOn(800);
    clock_.Advance(500);
    speaker->ToneOff();
  }
  // sox prints its statistics on standard error, so that has to be joined to standard output for
  // popen to catch it.
  const std::string command = "sox '" + path_.string() + "' -n stat 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
    output += buffer.data();
  ASSERT_EQ(pclose(pipe), 0) << output;
  const auto at = output.find("Length (seconds):");
  ASSERT_NE(at, std::string::npos) << output;
  // 17 is the length of "Length (seconds):"; strtod skips the blanks that follow it.
  const double seconds = std::strtod(output.c_str() + at + 17, nullptr);
  EXPECT_NEAR(seconds, 0.5, 0.001) << output;
}

TEST_F(WavSpeakerTest, UnwritablePathIsNotUsable) {
  WavSpeaker speaker((dir_ / "no-such-dir" / "tones.wav").string(),
                     [this] { return clock_.ElapsedMilliseconds(); });
  EXPECT_FALSE(speaker.Usable());
  // A speaker that is not usable must still take calls without effect, and it must not create the
  // missing directory.
  speaker.ToneOn(800);
  clock_.Advance(100);
  speaker.ToneOff();
  EXPECT_FALSE(fs::exists(dir_ / "no-such-dir"));
}

// A pipe standing in for the sysop's terminal; its read end does not block.
class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2";
    // The test holds the write end open, so a blocking read on an empty pipe would wait forever.
    // Without blocking, it fails at once and ends the loop in Drain.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int WriteEnd() const { return fds_[1]; }
  // Takes out what has been written so far, so each call shows only the bytes since the one
  // before.
  std::string Drain() {
    std::string got;
    char c;
    while (read(fds_[0], &c, 1) == 1) got += c;
    return got;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(SpeakerBell, RingsOnceForEachToneThatStarts) {
  Pipe terminal;
  BellSpeaker bell(terminal.WriteEnd());
  ASSERT_TRUE(bell.Usable());
  bell.ToneOn(440);
  EXPECT_EQ(terminal.Drain(), "\a");
  bell.ToneOn(880);  // a change of frequency
  bell.ToneOff();
  EXPECT_EQ(terminal.Drain(), "");
  bell.ToneOn(440);
  // Frequency 0 counts as off, so the ToneOn after it starts a new tone: two bells from these
  // three calls.
  bell.ToneOn(0);  // no frequency: the tone ends
  bell.ToneOn(440);
  EXPECT_EQ(terminal.Drain(), "\a\a");
  EXPECT_FALSE(BellSpeaker(-1).Usable());
}

TEST(SpeakerConsole, DivisorOfTheTimerAndDevicesWithoutTheTone) {
  EXPECT_EQ(ConsoleSpeaker::Divisor(0), 0u);
  // The PC timer runs at about 1193182 Hz, and the divisor is that over the frequency: 1193182 /
  // 1000 gives 1193. For 10 Hz the result, 119318, does not fit 16 bits and is held at 0xFFFF. For
  // 5000000 Hz it would be 0 and is raised to 1, because 0 here stands for no tone.
  EXPECT_EQ(ConsoleSpeaker::Divisor(1000), 1193u);
  EXPECT_EQ(ConsoleSpeaker::Divisor(800), 1491u);
  EXPECT_EQ(ConsoleSpeaker::Divisor(10), 0xFFFFu);  // below about 18 Hz the timer holds no more
  EXPECT_EQ(ConsoleSpeaker::Divisor(5000000), 1u);
  // A pipe for a terminal, a missing device and one that is no terminal: no tone anywhere.
  Pipe terminal;
  ConsoleSpeaker console(terminal.WriteEnd(), {"/nonexistent/tty0", "/dev/null"});
  EXPECT_FALSE(console.Usable());
  console.ToneOn(800);
  console.ToneOff();
  EXPECT_EQ(terminal.Drain(), "");
}

TEST(SpeakerAlsa, DeviceThatDoesNotOpenIsNotUsable) {
  AlsaSpeaker alsa("nimb-no-such-device");
  EXPECT_FALSE(alsa.Usable());
  alsa.ToneOn(800);
  alsa.ToneOn(1200);
  alsa.ToneOff();
  SimClock clock;
  // MakeSpeaker answers a device that does not open with a SilentSpeaker and not with null, so
  // callers can use the result unchecked.
  const auto chosen = MakeSpeaker("alsa:nimb-no-such-device", clock, -1);
  ASSERT_NE(chosen, nullptr);
  EXPECT_NE(dynamic_cast<SilentSpeaker*>(chosen.get()), nullptr);
  chosen->ToneOn(800);
  chosen->ToneOff();
}

// Waits, at most ten seconds, until a file that another thread writes holds `bytes` bytes.
bool WaitForBytes(const fs::path& path, std::uintmax_t bytes) {
  // 1000 turns of 10 ms. The error_code form of file_size does not throw while the file does not
  // exist yet, so that simply counts as not ready.
  for (int i = 0; i < 1000; ++i) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (!error && size >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// ALSA's file device records what the playing thread writes, as raw samples.
TEST(SpeakerAlsa, PlaysTheSquareWaveOfTheToneUntilOff) {
  std::string pattern = (fs::temp_directory_path() / "zombrel-speaker-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path raw = fs::path(pattern) / "played.raw";
  {
    AlsaSpeaker alsa("file:'" + raw.string() + "',raw");
    if (!alsa.Usable()) {
      // GTEST_SKIP returns from the test, so the directory has to be removed before it.
      fs::remove_all(pattern);
      GTEST_SKIP() << "no ALSA file device in this build";
    }
    alsa.ToneOn(800);
    // Two bytes a sample, so this waits for 200 ms of sound in the file.
    ASSERT_TRUE(WaitForBytes(raw, 2 * SampleAt(200)));
    alsa.ToneOn(1600);
    // Sound at the old pitch may still reach the file after the change. The test waits for 200 ms
    // more and then judges the new pitch by the last 100 ms alone.
    const auto changedAt = fs::file_size(raw);
    ASSERT_TRUE(WaitForBytes(raw, changedAt + 2 * SampleAt(200)));
    alsa.ToneOff();
  }
  const auto bytes = ReadBytes(raw);
  fs::remove_all(pattern);
  // Half the byte count rounds down, so an odd last byte is left out of the copy.
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  ASSERT_GE(s.size(), SampleAt(400));
  EXPECT_TRUE(NoneZero(s, 0, s.size()));
  // 800 Hz over 200 ms and 1600 Hz over 100 ms both come to 160 periods.
  EXPECT_NEAR(Rises(s, 0, SampleAt(200)), 160, 2);
  EXPECT_NEAR(Rises(s, s.size() - SampleAt(100), s.size()), 160, 2);
}

TEST(SpeakerSelection, EachSettingGivesItsBackend) {
  SimClock clock;
  Pipe terminal;
  for (const char* setting : {"off", "OFF"}) {
    const auto off = MakeSpeaker(setting, clock, terminal.WriteEnd());
    EXPECT_NE(dynamic_cast<SilentSpeaker*>(off.get()), nullptr) << setting;
    off->ToneOn(800);
    off->ToneOff();
  }
  EXPECT_EQ(terminal.Drain(), "");

  const auto bell = MakeSpeaker("Bell", clock, terminal.WriteEnd());
  ASSERT_NE(dynamic_cast<BellSpeaker*>(bell.get()), nullptr);
  bell->ToneOn(800);
  bell->ToneOff();
  EXPECT_EQ(terminal.Drain(), "\a");
  // The bell without a terminal is silent.
  EXPECT_NE(dynamic_cast<SilentSpeaker*>(MakeSpeaker("bell", clock, -1).get()), nullptr);

  std::string pattern = (fs::temp_directory_path() / "zombrel-speaker-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // Capitals and a space in the name show that the path is used as given, although the word before
  // the colon is matched in any letter case.
  const fs::path file = fs::path(pattern) / "Page Tones.wav";
  {
    const auto wav = MakeSpeaker("wav:" + file.string(), clock, terminal.WriteEnd(),
                                 [&clock] { return clock.ElapsedMilliseconds(); });
    ASSERT_NE(dynamic_cast<WavSpeaker*>(wav.get()), nullptr);
    wav->ToneOn(800);
    clock.Advance(250);
    wav->ToneOff();
  }
  {
    const auto wav = ReadWav(file);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples.size(), SampleAt(250));
  }
  // Without a source of milliseconds the clock's date and time of day time the file.
  {
    // 300 ms after 23:59:59.90 it is 00:00:00.20. Going by the time of day alone, the clock would
    // seem to run backwards and the tone would be lost, so the date has to count too.
    DateTime lateEvening = SimClock::DefaultStart();
    lateEvening.hour = 23;
    lateEvening.minute = 59;
    lateEvening.second = 59;
    lateEvening.hundredths = 90;
    SimClock nearMidnight(lateEvening);
    {
      const auto wav = MakeSpeaker("WAV:" + file.string(), nearMidnight, -1);
      ASSERT_NE(dynamic_cast<WavSpeaker*>(wav.get()), nullptr);
      wav->ToneOn(800);
      nearMidnight.Advance(300);  // across midnight
      wav->ToneOff();
    }
    const auto wav = ReadWav(file);
    ASSERT_TRUE(wav);
    // The same file held 250 ms from the block above; exactly 300 ms now shows that opening it
    // starts the file anew and does not append.
    EXPECT_EQ(wav->samples.size(), SampleAt(300));
  }
  const auto unwritable = MakeSpeaker("wav:" + pattern + "/missing/x.wav", clock, -1);
  EXPECT_NE(dynamic_cast<SilentSpeaker*>(unwritable.get()), nullptr);
  fs::remove_all(pattern);
  EXPECT_EQ(terminal.Drain(), "");
}

TEST(SpeakerSelection, AChosenSpeakerThatCannotWorkSaysWhy) {
  SimClock clock;
  const struct {
    const char* setting;
    const char* line;  // empty: nothing is said
  } cases[] = {
      {"bell", "NIMB_SPEAKER=bell: no terminal; the speaker is silent."},
      {"wav:/nonexistent/dir/x.wav",
       "NIMB_SPEAKER=wav:/nonexistent/dir/x.wav: the file cannot be written; the speaker is "
       "silent."},
      {"alsa:nimb-no-such-device",
       "NIMB_SPEAKER=alsa:nimb-no-such-device: no ALSA playback device; the speaker is silent."},
      {"off", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> said;
    // The empty argument stands for no source of milliseconds; the last one collects what
    // MakeSpeaker says.
    const auto speaker = MakeSpeaker(c.setting, clock, -1, {},
                                     [&](std::string_view line) { said.emplace_back(line); });
    EXPECT_NE(dynamic_cast<SilentSpeaker*>(speaker.get()), nullptr);
    // Compares the whole list, so a second message or a repeated one fails as well as a missing
    // one.
    EXPECT_EQ(said, *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
}

// An unknown value is named, with the values that are known and what the door does instead;
// the known ones in any letter case say nothing.
TEST(SpeakerSelection, AnUnknownValueIsNamedBeforeAutoTakesOver) {
  SimClock clock;
  const auto unknown = [](const std::string& setting) {
    return "NIMB_SPEAKER=" + setting +
           ": unknown value (known: alsa, alsa:DEVICE, console, bell, wav:PATH, off, auto); the "
           "door goes on as with auto (the first that works of alsa, console and bell).";
  };
  const struct {
    // Held as std::string because unknown() returns a temporary; a pointer into it would be left
    // dangling once the table is built.
    std::string setting;
    std::string said;
  } cases[] = {
      {"speaker-of-doom", unknown("speaker-of-doom")},
      {"wav", unknown("wav")},
      {"Beep:/dev/tty", unknown("Beep:/dev/tty")},
      {"AUTO", ""},
      {"Auto", ""},
      {"", ""},
      {"OFF", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> said;
    const auto speaker = MakeSpeaker(c.setting, clock, -1, {},
                                     [&](std::string_view line) { said.emplace_back(line); });
    ASSERT_NE(speaker, nullptr);
    // With no terminal, auto may find nothing that works and end silent, yet for "AUTO", "Auto"
    // and the empty setting nothing may be said.
    EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
  }
}

TEST(SpeakerSelection, AutoTakesTheFirstThatWorks) {
  SimClock clock;
  Pipe terminal;
  // Which one plays depends on the machine; with a terminal there is always at least the bell.
  for (const char* setting : {"auto", "", "speaker-of-doom"}) {
    SCOPED_TRACE(setting);
    const auto speaker =
        MakeSpeaker(setting, clock, terminal.WriteEnd(), {}, [](std::string_view) {});
    ASSERT_NE(speaker, nullptr);
    const bool alsa = dynamic_cast<AlsaSpeaker*>(speaker.get()) != nullptr;
    const bool console = dynamic_cast<ConsoleSpeaker*>(speaker.get()) != nullptr;
    const bool bell = dynamic_cast<BellSpeaker*>(speaker.get()) != nullptr;
    EXPECT_TRUE(alsa || console || bell);
    speaker->ToneOn(1000);
    speaker->ToneOn(1200);
    speaker->ToneOff();
    // The second ToneOn only changes the frequency, so the bell rings once. When ALSA or the
    // console plays, the terminal must get no bytes.
    EXPECT_EQ(terminal.Drain(), bell ? "\a" : "");
  }
  // With no terminal either, auto may end silent but still takes tones.
  const auto speaker = MakeSpeaker("auto", clock, -1);
  ASSERT_NE(speaker, nullptr);
  // Without a terminal only the bell can be ruled out; ALSA or the console may still work on the
  // machine that runs the test.
  EXPECT_EQ(dynamic_cast<BellSpeaker*>(speaker.get()), nullptr);
  speaker->ToneOn(1000);
  speaker->ToneOff();
}

}  // namespace
}  // namespace nimb
