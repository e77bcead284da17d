/*
 * Holds what the kinds of line have in common: the status and receive steps built on each line's
 * own LookAtLine and FillReceive, and helpers that ask the kernel about descriptors. The last
 * status is kept in kept_, so that a read can correct its data-waiting bit without looking at the
 * line again. The helpers also word the reasons why a line cannot be used.
 */
#include "platform/posix/posix_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace nimb {

std::uint16_t PosixLine::ReadStatus() {
  std::uint16_t status = LookAtLine();
  // A stopped door sees the carrier as lost, whatever the line itself reports.
  if (Stopped()) status = static_cast<std::uint16_t>(status & ~kStatusCarrier);
  kept_ = status;
  return status;
}

// Fills the queue before the read to find a byte, and again after it so that the data-waiting bit
// tells of the next one. An empty line answers 0, which a received zero byte also gives; the
// status tells them apart beforehand.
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

posix_io::WritePatience PosixLine::SendPatience(bool socket) {
  posix_io::WritePatience patience;
  // The callbacks hold a pointer to this line, so the patience must not outlive it.
  patience.giveUp = [this] { return Stopped(); };
  patience.whileStalled = [this](int stalledMs) { return GiveUpBlockedSend(stalledMs); };
  patience.socket = socket;
  return patience;
}

void PosixLine::KeepDataWaiting(bool waiting) {
  kept_ = static_cast<std::uint16_t>(waiting ? kept_ | kStatusDataWaiting
                                             : kept_ & ~kStatusDataWaiting);
  KeepStatus(kept_);
}

namespace line_io {

std::uint8_t ReceiveQueue::Take() {
  // The queue must not be empty. Taking only moves head_ forward; the storage is emptied when the
  // last byte has gone, which spares shifting the rest at each read.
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

Nap NapOnLine(int fd, int ms) {
  // No events are asked for, so arriving data does not cut the nap short; poll reports a hang-up
  // or an error regardless.
  pollfd line{fd, 0, 0};
  const int ready = poll(&line, 1, ms);
  if (ready < 0) return errno == EINTR ? Nap::kInterrupted : Nap::kHungUp;
  if (ready > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) return Nap::kHungUp;
  return Nap::kElapsed;
}

bool OtherSideGone(int in, int out) {
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;
  // When one descriptor serves both ways, the second entry is -1, which poll skips and leaves
  // without events.
  pollfd ends[2] = {{in, POLLIN | POLLRDHUP, 0}, {out == in ? -1 : out, 0, 0}};
  if (poll(ends, 2, 0) <= 0) return false;
  return (ends[0].revents & kGone) != 0 || (ends[1].revents & kGone) != 0;
}

int DrainStall::Stalled(int queued) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  // Only a shrinking queue counts as progress. With 500 bytes at 0 ms and again at 3000 ms the
  // answer is 3000; 400 bytes at 4000 ms restarts it at 0, and growth to 600 at 5000 ms still
  // gives 1000.
  if (last_ < 0 || queued < last_) since_ = now;
  last_ = queued;
  return static_cast<int>(now - since_);
}

int OutputQueued(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) == 0) return queued;
  // A pipe answers how much its reader has not taken yet.
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && ioctl(fd, FIONREAD, &queued) == 0) {
    return queued;
  }
  // A descriptor that can tell neither way counts as having nothing queued.
  return 0;
}

std::string DeviceOpenFailure(int error) {
  constexpr const char* kNameTheLine = "name the caller's serial or pty device, fd:N or stdio";
  switch (error) {
    case ENOENT:
      return std::string("no such device; ") + kNameTheLine;
    case EACCES:
    case EPERM:
      return "permission denied; give the door's user read and write access to the device (the "
             "dialout group, for a serial port)";
    case EISDIR:
      return std::string("a directory, not a device; ") + kNameTheLine;
    case ENOTDIR:
      return std::string("a part of the path is not a directory; ") + kNameTheLine;
    case EBUSY:
      return "the device is busy; end the program that holds it, or name another line";
    case ENXIO:
    case ENODEV:
    // These three share one wording, so the system's own text is added to tell them apart.
    case EIO:
      return "no device answers there (" + std::string(std::strerror(error)) +
             "); name a port that is fitted";
    default:
      return std::string(std::strerror(error)) + "; " + kNameTheLine;
  }
}

std::string NotOpenInTheDoor(int fd, LineKind kind) {
  const std::string number = std::to_string(fd);
  return "descriptor " + number + " is not open in the door; the board must start the door with " +
         (kind == LineKind::kDevice ? "the caller's line open there"
                                    : "the caller's connection open as descriptor " + number);
}

std::string DescriptorSort(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return "not open";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISFIFO(info.st_mode)) return "a pipe";
  if (S_ISREG(info.st_mode)) return "a file";
  if (S_ISDIR(info.st_mode)) return "a directory";
  // A terminal is a character device too, so isatty separates it from the likes of /dev/null.
  if (S_ISCHR(info.st_mode)) return isatty(fd) ? "a terminal" : "a character device";
  return "a device of another sort";
}

}  // namespace line_io
}  // namespace nimb
