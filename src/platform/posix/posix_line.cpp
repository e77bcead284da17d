#include "platform/posix/posix_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nimb {

std::uint16_t PosixLine::ReadStatus() {
  std::uint16_t status = LookAtLine();
  if (Stopped()) status = static_cast<std::uint16_t>(status & ~kStatusCarrier);
  kept_ = status;
  return status;
}

std::uint8_t PosixLine::Receive() {
  FillReceive();
  if (received_.Empty()) {
    KeepDataWaiting(false);
    return 0;
  }
  const std::uint8_t byte = received_.Take();
  FillReceive();
  KeepDataWaiting(!received_.Empty());
  return byte;
}

void PosixLine::KeepDataWaiting(bool waiting) {
  kept_ = static_cast<std::uint16_t>(waiting ? kept_ | kStatusDataWaiting
                                             : kept_ & ~kStatusDataWaiting);
  KeepStatus(kept_);
}

namespace line_io {

std::uint8_t ReceiveQueue::Take() {
  const std::uint8_t byte = bytes_[head_++];
  if (head_ == bytes_.size()) Clear();
  return byte;
}

void ReceiveQueue::Append(const std::uint8_t* bytes, std::size_t n) {
  bytes_.insert(bytes_.end(), bytes, bytes + n);
}

void ReceiveQueue::Clear() {
  bytes_.clear();
  head_ = 0;
}

SendEnd WriteAll(int fd, const std::uint8_t* bytes, std::size_t n, bool socket,
                 const std::function<bool()>& giveUp) {
  while (n > 0) {
    if (giveUp && giveUp()) return SendEnd::kInterrupted;
    const ssize_t written = socket ? send(fd, bytes, n, MSG_NOSIGNAL) : write(fd, bytes, n);
    if (written > 0) {
      bytes += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) return SendEnd::kInterrupted;
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return SendEnd::kHungUp;
    for (;;) {
      pollfd waiting{fd, POLLOUT, 0};
      const int ready = poll(&waiting, 1, kSendPollSliceMs);
      if (ready < 0) {
        if (errno == EINTR) return SendEnd::kInterrupted;
        return SendEnd::kHungUp;
      }
      if (ready == 0) {
        if (giveUp && giveUp()) return SendEnd::kInterrupted;
        continue;
      }
      if (waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) return SendEnd::kHungUp;
      break;
    }
  }
  return SendEnd::kSent;
}

Nap NapOnLine(int fd, int ms) {
  pollfd line{fd, 0, 0};
  const int ready = poll(&line, 1, ms);
  if (ready < 0) return errno == EINTR ? Nap::kInterrupted : Nap::kHungUp;
  if (ready > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) return Nap::kHungUp;
  return Nap::kElapsed;
}

int OutputQueued(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) == 0) return queued;
  // A pipe answers how much its reader has not taken yet.
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && ioctl(fd, FIONREAD, &queued) == 0) {
    return queued;
  }
  return 0;
}

termios RawKeepingLineSettings(termios settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IUCLC | INPCK | IMAXBEL);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &=
      ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | TOSTOP);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= static_cast<tcflag_t>(CS8 | CREAD);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

void SetDescriptorFlag(int fd, int flag, bool on) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags < 0) return;
  const int wanted = on ? flags | flag : flags & ~flag;
  if (wanted != flags) fcntl(fd, F_SETFD, wanted);
}

void SetStatusFlag(int fd, int flag, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const int wanted = on ? flags | flag : flags & ~flag;
  if (wanted != flags) fcntl(fd, F_SETFL, wanted);
}

}  // namespace line_io
}  // namespace nimb
