/*
 * Carries the caller's bytes over a tty. Init gets a descriptor by one of two routes, sets raw
 * mode and learns whether the device has modem lines. After that fd_ tells whether the line is
 * open and hungUp_ whether the other side is gone; reading, writing and draining stop once either
 * says so. Opening, closing and DTR changes finish with Refresh, so that the status word kept by
 * the base class follows at once. The found mode must go back while the descriptor is still held.
 */
#include "platform/posix/tty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/posix/descriptor_io.h"

namespace nimb {

namespace {

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

TtyLine::TtyLine(std::string path, StopCheck stopped)
    : PosixLine(std::move(stopped)), path_(std::move(path)) {}

TtyLine::TtyLine(int inheritedFd, StopCheck stopped)
    : PosixLine(std::move(stopped)), inheritedFd_(inheritedFd) {}

TtyLine::~TtyLine() {
  if (fd_ >= 0) Deinit();
}

std::uint16_t TtyLine::Init(int) {
  if (fd_ >= 0) return Opened();
  const std::uint16_t answer = inheritedFd_ >= 0 ? TakeInherited() : Open();
  if (answer != kFossilSignature) return answer;
  int bits = 0;
  // A pty answers ENOTTY (some drivers EINVAL): it has no modem lines.
  modemLines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
  // An earlier SetDtr(false) can leave this set; kept, it would make the newly opened line look
  // dead.
  hungUp_ = false;
  haveSeenModemLines_ = false;
  received_.Clear();
  Refresh();
  return Opened();
}

std::uint16_t TtyLine::Open() {
  // O_NONBLOCK keeps open from waiting for carrier on a serial port, and O_NOCTTY keeps the device
  // from becoming the door's controlling terminal.
  const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Refused(line_io::DeviceOpenFailure(errno));
  // Not a terminal (tcgetattr answers ENOTTY): not a line.
  if (!mode_.Take(fd, RawKeepingLineSettings)) {
    // Asked before close, while the descriptor still names the device.
    const bool terminal = isatty(fd) != 0;
    close(fd);
    return Refused(terminal ? "the device refused raw mode; name another line"
                            : "not a terminal or serial device; name a tty or pty device (fd:N "
                              "for a socket the board hands down)");
  }
  fd_ = fd;
  return Opened();
}

std::uint16_t TtyLine::TakeInherited() {
  const std::string descriptor = "descriptor " + std::to_string(inheritedFd_);
  const int flags = fcntl(inheritedFd_, F_GETFL);
  if (flags < 0) return Refused(line_io::NotOpenInTheDoor(inheritedFd_, LineKind::kDevice));
  if (!isatty(inheritedFd_)) {
    return Refused(descriptor + " is " + line_io::DescriptorSort(inheritedFd_) +
                   ", not a terminal; hand the door the caller's tty, or its socket");
  }
  if (!mode_.Take(inheritedFd_, RawKeepingLineSettings)) {
    return Refused("the terminal on " + descriptor + " refused raw mode");
  }
  // Taken from the flags read before O_NONBLOCK is set below, so it holds the board's setting and
  // not ours.
  foundNonBlocking_ = (flags & O_NONBLOCK) != 0;
  posix_io::SetStatusFlag(inheritedFd_, O_NONBLOCK, true);
  posix_io::SetDescriptorFlag(inheritedFd_, FD_CLOEXEC, true);
  fd_ = inheritedFd_;
  return Opened();
}

void TtyLine::Deinit() {
  CloseDevice();
  received_.Clear();
  Refresh();
}

void TtyLine::CloseDevice() {
  if (fd_ < 0) return;
  mode_.GiveBack();
  ReleaseDescriptor();
}

void TtyLine::ReleaseDescriptor() {
  // A device opened by path never matches: inheritedFd_ is then -1, while fd_ is 0 or more here.
  if (fd_ == inheritedFd_) {
    posix_io::SetStatusFlag(fd_, O_NONBLOCK, foundNonBlocking_);
  } else {
    close(fd_);
  }
  fd_ = -1;
}

std::uint16_t TtyLine::LookAtLine() {
  // One poll says whether the caller sent anything and whether the other side is gone; only
  // then is the device read (what came before a hang-up is kept).
  if (fd_ >= 0 && !hungUp_) {
    pollfd line{fd_, POLLIN, 0};
    if (poll(&line, 1, 0) > 0) {
      FillReceive();
      // Set only after the read, because FillReceive does nothing once hungUp_ is set.
      if (line.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
    }
  }
  // An open pty with input waiting and nothing queued gives 0x0100 + 0x0080 + 0x4000 = 0x4180;
  // after a hang-up, bytes still held give 0x4100. A dead line counts as output-empty, so nobody
  // waits for bytes that cannot leave.
  std::uint16_t status = 0;
  if (!received_.Empty()) status |= kStatusDataWaiting;
  if (fd_ >= 0 && !hungUp_ && (!modemLines_ || CarrierFromModemLines(false))) {
    status |= kStatusCarrier;
  }
  if (fd_ < 0 || hungUp_ || line_io::OutputQueued(fd_) == 0) status |= kStatusOutputEmpty;
  return status;
}

void TtyLine::FillReceive() {
  // Reads only into an empty buffer, so at most 1024 bytes are held here and the rest stays in the
  // device's queue.
  if (fd_ < 0 || hungUp_ || !received_.Empty()) return;
  std::array<std::uint8_t, 1024> chunk{};
  const ssize_t n = read(fd_, chunk.data(), chunk.size());
  if (n > 0) {
    received_.Append(chunk.data(), static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    // A hung-up tty reads as end of file; a pty whose other side closed answers EIO.
    hungUp_ = true;
  }
}

bool TtyLine::Carrier() {
  if (fd_ < 0 || hungUp_) return false;
  // No events are requested, yet poll still reports hang-up and errors; unread input does not
  // count.
  pollfd line{fd_, 0, 0};
  if (poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    hungUp_ = true;
    return false;
  }
  return !modemLines_ || CarrierFromModemLines(false);
}

bool TtyLine::CarrierFromModemLines(bool fresh) {
  const long long now = MonotonicNs();
  // With a look at 100 ms, a call at 103 ms gets the kept answer and one at 105 ms asks the device
  // again.
  if (!fresh && haveSeenModemLines_ && now - modemLinesSeenNs_ < kModemLinesEveryNs) {
    return cachedCarrier_;
  }
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    hungUp_ = true;
    return false;
  }
  cachedCarrier_ = (bits & TIOCM_CD) != 0;
  modemLinesSeenNs_ = now;
  haveSeenModemLines_ = true;
  return cachedCarrier_;
}

void TtyLine::SetDtr(bool raised) {
  if (fd_ < 0) return;
  if (modemLines_) {
    int dtr = TIOCM_DTR;
    ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &dtr);
    // The kept carrier may predate the DTR change, so the next look must ask the device.
    haveSeenModemLines_ = false;
  } else if (!raised) {
    // No DTR to drop: hang the device up (this needs the privilege to; without it, closing our
    // side is what the other side sees, once nobody else holds the device).
    mode_.GiveBack();
    ioctl(fd_, TIOCVHANGUP);
    ReleaseDescriptor();
    hungUp_ = true;
  }
  Refresh();
}

void TtyLine::PurgeOutput() {
  DropQueued();
  if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

void TtyLine::Break(bool on) {
  if (fd_ >= 0) ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

void TtyLine::ShareWithProgram(bool shared) {
  if (fd_ < 0) return;
  // Close-on-exec belongs to this descriptor alone, but O_NONBLOCK is shared with the program's
  // copy, so it has to be set again when the program is done.
  posix_io::SetDescriptorFlag(fd_, FD_CLOEXEC, !shared);
  // A program gets the device blocking, or an inherited one as the board gave it.
  posix_io::SetStatusFlag(fd_, O_NONBLOCK, shared ? foundNonBlocking_ : true);
}

void TtyLine::WriteOut(const std::uint8_t* bytes, std::size_t n) {
  if (fd_ < 0 || hungUp_ || n == 0) return;
  posix_io::WritePatience patience = SendPatience(false);
  patience.giveUp = [this] { return Stopped() || (modemLines_ && !CarrierFromModemLines(false)); };
  // Only a broken line counts as hung up; a send that was given up leaves it open.
  if (posix_io::WriteAll(fd_, bytes, n, patience) == posix_io::WriteEnd::kBroken) hungUp_ = true;
}

// False comes only from the blocked-send check; a drained queue, lost carrier, hang-up or stop all
// answer true. The queue is measured again after each nap.
bool TtyLine::WaitUntilSent() {
  line_io::DrainStall stall;
  while (fd_ >= 0 && !hungUp_ && !Stopped()) {
    const int queued = line_io::OutputQueued(fd_);
    if (queued == 0 || !Carrier()) return true;
    if (GiveUpBlockedSend(stall.Stalled(queued))) return false;
    const line_io::Nap nap = line_io::NapOnLine(fd_, line_io::kDrainNapMs);
    if (nap == line_io::Nap::kHungUp) hungUp_ = true;
    if (nap != line_io::Nap::kElapsed) return true;
  }
  return true;
}

}  // namespace nimb
