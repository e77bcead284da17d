// A board that waits for the door on a TCP port of the loopback (tcp:127.0.0.1:PORT), the port
// picked by the system: the test accepts the door's connection when it comes. A port that was
// taken and let go again is one nothing listens on.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "harness/wait.h"

namespace nimb::test {

class BoardPort {
 public:
  explicit BoardPort(int backlog = 4) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd_, backlog) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Close();
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~BoardPort() { Close(); }
  BoardPort(const BoardPort&) = delete;
  BoardPort& operator=(const BoardPort&) = delete;

  bool Listening() const { return fd_ >= 0; }
  int Port() const { return port_; }
  // The setting that names it: tcp:127.0.0.1:PORT.
  std::string Setting(const std::string& ending = "") const {
    return "tcp:127.0.0.1:" + std::to_string(port_) + ending;
  }

  // The door's connection once it comes (close-on-exec, the caller takes it over); -1 when
  // none came by the deadline.
  int Accept(const Deadline& deadline = Deadline()) {
    pollfd waiting{fd_, POLLIN, 0};
    while (poll(&waiting, 1, deadline.MillisecondsLeft()) < 0 && errno == EINTR) {
    }
    if ((waiting.revents & POLLIN) == 0) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

  // Stops listening: from now on a connection to the port is refused.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace nimb::test
