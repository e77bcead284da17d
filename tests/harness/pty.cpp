/*
 * Opens a pseudo-terminal pair and keeps both ends, so the test can type and read on the master
 * while the code under test uses the slave. A failure before the slave is open leaves it at -1,
 * which is what Ok looks at. ReadAll builds on ReadThrough: it writes a marker on the slave and
 * reads the master up to it.
 */
#include "harness/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace nimb::test {

Pty::Pty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  name_ = ptsname(master_);
  slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  Resize(80, 25);
}

Pty::~Pty() {
  if (slave_ >= 0) close(slave_);
  CloseMaster();
}

int Pty::OpenSlave() const {
  return open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void Pty::Resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

bool Pty::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Pty::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

std::string Pty::ReadThrough(std::string_view end, const Deadline& deadline) {
  std::string got;
  // Searching all that came so far finds an `end` that was cut across two reads.
  while (got.find(end) == std::string::npos) {
    pollfd ready{master_, POLLIN, 0};
    const int polled = poll(&ready, 1, deadline.MillisecondsLeft());
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    std::array<char, 4096> bytes{};
    const ssize_t n = read(master_, bytes.data(), bytes.size());
    if (n <= 0) break;
    got.append(bytes.data(), static_cast<std::size_t>(n));
  }
  return got;
}

std::string Pty::ReadAll() {
  // The terminal hands bytes on in order, so once the marker arrives everything written before it
  // has arrived too; it is cut off again below.
  static constexpr std::string_view kMarker = "<end of output>";
  if (write(slave_, kMarker.data(), kMarker.size()) != static_cast<ssize_t>(kMarker.size())) {
    return "(no marker)";
  }
  std::string got = ReadThrough(kMarker);
  if (got.ends_with(kMarker)) got.resize(got.size() - kMarker.size());
  return got;
}

}  // namespace nimb::test
