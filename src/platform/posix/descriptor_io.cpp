/*
 * Writes a whole buffer to a descriptor that may take it in pieces, and reads or changes
 * descriptor flags with fcntl. WriteAll writes until nothing is left; when the descriptor would
 * block, WaitForRoom polls in slices and its four outcomes decide whether WriteAll tries again or
 * ends. Both ask giveUp, WriteAll before each attempt and WaitForRoom after each empty slice.
 */
#include "platform/posix/descriptor_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace nimb::posix_io {

namespace {

using Clock = std::chrono::steady_clock;

enum class Room { kReady, kBroken, kGaveUp, kInterrupted };

// Waits until the descriptor takes more, in slices that let `giveUp` and the stall limit speak.
Room WaitForRoom(int fd, const WritePatience& patience) {
  // The stall is measured from here, so it bounds one wait and not the whole write: each time
  // WriteAll comes back, the count starts again.
  const auto start = Clock::now();
  for (;;) {
    int slice = kWriteSliceMs;
    if (patience.stallMs >= 0) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (waited >= patience.stallMs) return Room::kGaveUp;
      // The last slice is cut to what remains: with stallMs 1200 the waits are 500, 500 and 200
      // ms. With stallMs 0 the check above gives up before any poll.
      slice = std::min(slice, patience.stallMs - static_cast<int>(waited));
    }
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = poll(&waiting, 1, slice);
    if (ready < 0) return errno == EINTR ? Room::kInterrupted : Room::kBroken;
    if (ready == 0) {
      if (patience.giveUp && patience.giveUp()) return Room::kGaveUp;
      const auto stalled =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (patience.whileStalled && patience.whileStalled(static_cast<int>(stalled))) {
        return Room::kGaveUp;
      }
      continue;
    }
    // Tested before readiness, since poll can report POLLOUT together with an error.
    if (waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) return Room::kBroken;
    return Room::kReady;
  }
}

}  // namespace

WriteEnd WriteAll(int fd, const void* bytes, std::size_t n, const WritePatience& patience) {
  const auto* next = static_cast<const std::uint8_t*>(bytes);
  while (n > 0) {
    if (patience.giveUp && patience.giveUp()) return WriteEnd::kGaveUp;
    const ssize_t written = patience.socket ? send(fd, next, n, MSG_NOSIGNAL) : write(fd, next, n);
    if (written > 0) {
      next += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) return WriteEnd::kInterrupted;
    // errno means something only after a negative result. A write that took nothing ends the loop
    // too, which would otherwise spin.
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return WriteEnd::kBroken;
    switch (WaitForRoom(fd, patience)) {
      case Room::kReady:
        break;
      case Room::kBroken:
        return WriteEnd::kBroken;
      case Room::kGaveUp:
        return WriteEnd::kGaveUp;
      case Room::kInterrupted:
        return WriteEnd::kInterrupted;
    }
  }
  return WriteEnd::kWritten;
}

void SetDescriptorFlag(int fd, int flag, bool on) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags < 0) return;
  const int wanted = on ? flags | flag : flags & ~flag;
  if (wanted != flags) fcntl(fd, F_SETFD, wanted);
}

// Unlike descriptor flags, status flags belong to the open file description, so a change here also
// shows in duplicates and in other processes that share it.
void SetStatusFlag(int fd, int flag, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const int wanted = on ? flags | flag : flags & ~flag;
  if (wanted != flags) fcntl(fd, F_SETFL, wanted);
}

bool HasStatusFlag(int fd, int flag) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & flag) != 0;
}

}  // namespace nimb::posix_io
