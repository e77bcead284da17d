/*
 * Sounds tones through the first terminal that accepts the tone ioctl, chosen once in the
 * constructor. Without one, ToneOn and ToneOff do nothing.
 */
#include "platform/posix/console_speaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace nimb {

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
  // 1000 Hz gives 1193. 18 Hz would give 66287, which is cut to 65535; a frequency above the
  // timer's own gives 0, which would mean silence, so it becomes 1.
  const unsigned long divisor = kTimerHertz / hertz;
  if (divisor < 1) return 1;
  if (divisor > 0xFFFF) return 0xFFFF;
  return divisor;
}

ConsoleSpeaker::ConsoleSpeaker(int terminalFd, const std::vector<std::string>& devices) {
  // Works on a duplicate, so closing it leaves the caller's terminal open.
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

}  // namespace nimb
