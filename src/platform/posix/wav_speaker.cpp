#include "platform/posix/wav_speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/posix/descriptor_io.h"

namespace nimb {

namespace {

bool WriteFully(int fd, const void* bytes, std::size_t n) {
  return posix_io::WriteAll(fd, bytes, n) == posix_io::WriteEnd::kWritten;
}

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
  // The samples go on at the end; the header is rewritten in place at the start.
  const auto header = WavHeader(sampleRate_, dataBytes_);
  if (lseek(fd_, 0, SEEK_SET) == 0) WriteFully(fd_, header.data(), header.size());
  lseek(fd_, 0, SEEK_END);
}

}  // namespace nimb
