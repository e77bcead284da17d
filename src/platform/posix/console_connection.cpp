#include "platform/posix/console_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace nimb {

namespace {

// Reads per Receive, so a client that sends without end cannot hold the door.
constexpr int kReadsPerLook = 16;

}  // namespace

ConsoleConnection::~ConsoleConnection() {
  close(fd_);
}

bool ConsoleConnection::Receive() {
  char bytes[4096];
  for (int reads = 0; reads < kReadsPerLook && !broken_; ++reads) {
    const ssize_t got = recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got > 0) {
      reader_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    broken_ = true;  // the client hung up, or the socket failed
  }
  return !broken_;
}

bool ConsoleConnection::Send(std::string_view bytes) {
  if (broken_) return false;
  if (queue_.size() - sent_ + bytes.size() > kQueueLimit) {
    broken_ = true;
    return false;
  }
  queue_ += bytes;
  return Flush();
}

bool ConsoleConnection::Flush() {
  while (!broken_ && Waiting()) {
    const ssize_t written =
        send(fd_, queue_.data() + sent_, queue_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      sent_ += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      broken_ = true;
    }
  }
  // What is written goes, once it is a good part of the queue.
  if (sent_ == queue_.size()) {
    queue_.clear();
    sent_ = 0;
  } else if (sent_ > kQueueLimit / 2) {
    queue_.erase(0, sent_);
    sent_ = 0;
  }
  return !broken_;
}

}  // namespace nimb
