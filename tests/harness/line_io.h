// Reading and writing a caller's line in tests: the far side's bytes as they arrive, and the
// door's side the FOSSIL way (Receive while Status says data is waiting, waits in between).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/serial_driver.h"

namespace nimb::test {

// Long enough for any machine; only a broken line ever waits this long.
inline constexpr int kLineWaitMs = 5000;

// Up to n bytes from the far side of a line, as they arrive.
inline std::string ReadUpTo(int fd, std::size_t n) {
  std::string got;
  while (got.size() < n) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, kLineWaitMs) <= 0) break;
    std::array<char, 4096> chunk{};
    const ssize_t r = read(fd, chunk.data(), std::min(chunk.size(), n - got.size()));
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (r <= 0) break;
    got.append(chunk.data(), static_cast<std::size_t>(r));
  }
  return got;
}

// Up to n of the caller's bytes as the door reads them.
inline std::string ReceiveFromLine(SerialDriver& line, std::size_t n) {
  std::string got;
  for (;;) {
    while (got.size() < n && (line.Status() & kStatusDataWaiting)) {
      got += static_cast<char>(line.Receive());
    }
    if (got.size() >= n) break;
    pollfd in{line.WaitDescriptor(), POLLIN, 0};
    if (in.fd < 0 || poll(&in, 1, kLineWaitMs) <= 0) break;
    line.Refresh();
    if (!(line.Status() & (kStatusDataWaiting | kStatusCarrier))) break;
  }
  return got;
}

inline void TransmitString(SerialDriver& line, const std::string& bytes) {
  for (char c : bytes) line.Transmit(static_cast<std::uint8_t>(c));
}

}  // namespace nimb::test
