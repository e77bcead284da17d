// What the POSIX backends do with their descriptors alike: write everything out, whatever the
// descriptor (a socket, a pipe, a terminal, a file), and set or clear its flags.
#pragma once

#include <cstddef>
#include <functional>

namespace nimb::posix_io {

// How a WriteAll ended.
enum class WriteEnd {
  kWritten,      // every byte went out
  kBroken,       // the other side hung up, or the descriptor failed
  kGaveUp,       // `giveUp` said so, or the descriptor took nothing for `stallMs`
  kInterrupted,  // a signal came; the door acts on it at its next look
};

struct WritePatience {
  // Asked before each wait and every kWriteSliceMs while waiting, so a signal that came just
  // before the wait, or a carrier that dropped, is still seen; true ends the write.
  std::function<bool()> giveUp;
  // The longest wait for the descriptor to take more, in milliseconds; -1: no limit.
  int stallMs = -1;
  // The descriptor is a socket: written with send(MSG_NOSIGNAL), so a vanished peer is an
  // error and never a SIGPIPE.
  bool socket = false;
  // Asked every kWriteSliceMs while the descriptor takes nothing, with how long it has taken
  // nothing in milliseconds; true ends the write.
  std::function<bool(int stalledMs)> whileStalled = {};
};

inline constexpr int kWriteSliceMs = 500;

// Writes all n bytes. A descriptor that would block is waited for in poll(POLLOUT), which a
// hang-up, an error or a signal ends; the wait never spins.
WriteEnd WriteAll(int fd, const void* bytes, std::size_t n, const WritePatience& patience = {});

// Sets or clears a descriptor flag (F_GETFD/F_SETFD, FD_CLOEXEC) or a status flag
// (F_GETFL/F_SETFL, O_NONBLOCK).
void SetDescriptorFlag(int fd, int flag, bool on);
void SetStatusFlag(int fd, int flag, bool on);
// Whether a status flag is set; false for a descriptor that is not open.
bool HasStatusFlag(int fd, int flag);

}  // namespace nimb::posix_io
