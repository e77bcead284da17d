// One client attached to the door's console, as the door holds it: the messages it sent, read
// as they come, and what is sent to it, in a bounded queue so that a client that reads slowly
// never holds the door. Nothing here blocks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_wire.h"

namespace nimb {

class ConsoleConnection {
 public:
  // Bytes that may wait for a client: a few whole screens. A client further behind is dropped.
  static constexpr std::size_t kQueueLimit = 64 * 1024;

  // Takes over `fd`, a connected non-blocking socket, and closes it at the end.
  explicit ConsoleConnection(int fd) : fd_(fd) {}
  ~ConsoleConnection();
  ConsoleConnection(const ConsoleConnection&) = delete;
  ConsoleConnection& operator=(const ConsoleConnection&) = delete;

  int Descriptor() const { return fd_; }
  // The client has said hello in the door's version and is shown the screen.
  bool Attached() const { return attached_; }
  void SetAttached() { attached_ = true; }

  // Reads what the client has sent, a bounded amount per call; false once it is gone.
  bool Receive();
  std::optional<console_wire::Message> NextMessage() { return reader_.Next(); }
  // The length its header gives the message the client is in the middle of sending, once the
  // header has come.
  std::optional<std::size_t> MessageLength() const { return reader_.ComingLength(); }

  // Queues `bytes` and writes what the socket takes now; false once the client is gone or has
  // fallen too far behind.
  bool Send(std::string_view bytes);
  // Writes what waits; false once the client is gone.
  bool Flush();
  bool Waiting() const { return sent_ < queue_.size(); }
  // The client is gone, fell behind or is to go: the door forgets it.
  bool Gone() const { return broken_; }
  void Dismiss() { broken_ = true; }

 private:
  int fd_;
  bool attached_ = false;
  bool broken_ = false;
  console_wire::MessageReader reader_;
  std::string queue_;
  std::size_t sent_ = 0;  // bytes of the queue already written
};

}  // namespace nimb
