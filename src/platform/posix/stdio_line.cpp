#include "platform/posix/stdio_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/posix/descriptor_io.h"

namespace nimb {

StdioLine::StdioLine(int in, int out, StopCheck stopped)
    : PosixLine(std::move(stopped)), in_(in), out_(out) {}

StdioLine::~StdioLine() {
  if (open_) Deinit();
}

std::uint16_t StdioLine::Init(int) {
  if (open_) return Opened();
  if (fcntl(in_, F_GETFL) < 0 || fcntl(out_, F_GETFL) < 0) {
    return Refused(
        "standard input or output is not open; the board must start the door with the caller on "
        "both");
  }
  struct stat info {};
  outIsSocket_ = fstat(out_, &info) == 0 && S_ISSOCK(info.st_mode);
  inMode_.Take(in_, RawKeepingLineSettings);
  outMode_.Take(out_, RawKeepingLineSettings);
  // Taken back after a release, the line goes on where it was: a caller who hung up meanwhile
  // is still gone, and keys received before are still there.
  open_ = true;
  Refresh();
  return Opened();
}

void StdioLine::Deinit() {
  if (!open_) return;
  // The output was made raw after the input: when both are the same terminal, setting the
  // input back last leaves the settings it was found with.
  outMode_.GiveBack();
  inMode_.GiveBack();
  open_ = false;
  Refresh();
}

void StdioLine::FillReceive() {
  if (!open_ || inputEnded_ || !received_.Empty()) return;
  // No O_NONBLOCK on descriptors shared with the board and the shell: read only what poll()
  // says is there.
  pollfd input{in_, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return;
  if (input.revents & POLLNVAL) {
    EndInput();
    return;
  }
  std::array<std::uint8_t, 1024> chunk{};
  const ssize_t n = read(in_, chunk.data(), chunk.size());
  if (n > 0) {
    received_.Append(chunk.data(), static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    EndInput();
  }
}

void StdioLine::EndInput() {
  inputEnded_ = true;
  lost_ = true;
}

bool StdioLine::Gone() {
  if (!lost_ && line_io::OtherSideGone(in_, out_)) lost_ = true;
  return lost_;
}

std::uint16_t StdioLine::LookAtLine() {
  FillReceive();
  std::uint16_t status = 0;
  if (!received_.Empty()) status |= kStatusDataWaiting;
  if (open_ && !Gone()) status |= kStatusCarrier;
  if (!open_ || lost_ || line_io::OutputQueued(out_) == 0) status |= kStatusOutputEmpty;
  return status;
}

void StdioLine::WriteOut(const std::uint8_t* bytes, std::size_t n) {
  if (!open_ || lost_ || n == 0) return;
  if (posix_io::WriteAll(out_, bytes, n, SendPatience(outIsSocket_)) ==
      posix_io::WriteEnd::kBroken) {
    lost_ = true;
  }
}

bool StdioLine::WaitUntilSent() {
  line_io::DrainStall stall;
  while (open_ && !Gone() && !Stopped()) {
    const int queued = line_io::OutputQueued(out_);
    if (queued == 0) return true;
    if (GiveUpBlockedSend(stall.Stalled(queued))) return false;
    const line_io::Nap nap = line_io::NapOnLine(out_, line_io::kDrainNapMs);
    if (nap == line_io::Nap::kHungUp) lost_ = true;
    if (nap != line_io::Nap::kElapsed) return true;
  }
  return true;
}

void StdioLine::SetDtr(bool raised) {
  if (!open_ || raised) return;
  lost_ = true;
  Refresh();
}

void StdioLine::PurgeOutput() {
  DropQueued();
  if (open_ && outMode_.Taken()) tcflush(out_, TCOFLUSH);
}

void StdioLine::Break(bool on) {
  if (open_ && outMode_.Taken()) ioctl(out_, on ? TIOCSBRK : TIOCCBRK);
}

}  // namespace nimb
