// A client of `nimbtool web` with nothing of a browser: plain HTTP requests from a chosen
// loopback address (127.0.0.0/8), and a WebSocket once a request upgraded, with its text
// messages. For the tests of what the server refuses and the bench's browsers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace nimb::test {

// A TCP port on 127.0.0.1 that nobody listens on now.
inline int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string head;
  std::string body;
  bool Has(const std::string& header) const { return head.find(header) != std::string::npos; }
};

class WebClient {
 public:
  using Clock = std::chrono::steady_clock;

  // `receiveBuffer` (bytes), when given, bounds what the kernel takes in for a client that
  // does not read.
  explicit WebClient(int port, const std::string& from = "127.0.0.1", int receiveBuffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) {
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
  }
  ~WebClient() {
    if (fd_ >= 0) close(fd_);
  }
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  bool Connected() const { return connected_; }
  int Descriptor() const { return fd_; }

  // Sends a whole request and reads the answer's head and its Content-Length body.
  HttpAnswer Request(const std::string& request, std::chrono::milliseconds patience) {
    HttpAnswer answer;
    if (!SendAll(request)) return answer;
    const auto deadline = Clock::now() + patience;
    std::size_t end = std::string::npos;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadSome(deadline)) return answer;
    }
    answer.head = pending_.substr(0, end + 4);
    pending_.erase(0, end + 4);
    if (answer.head.size() > 12) answer.status = std::atoi(answer.head.c_str() + 9);
    std::size_t length = 0;
    const auto at = Lower(answer.head).find("content-length:");
    if (at != std::string::npos) length = std::strtoul(answer.head.c_str() + at + 15, nullptr, 10);
    while (pending_.size() < length) {
      if (!ReadSome(deadline)) break;
    }
    answer.body = pending_.substr(0, length);
    pending_.erase(0, std::min(length, pending_.size()));
    return answer;
  }

  // The WebSocket's upgrade at /ws; the answer (101 when it opened).
  HttpAnswer Upgrade(const std::string& host, const std::string& origin, const std::string& cookie,
                     std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::string request = "GET /ws HTTP/1.1\r\nHost: " + host +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
    return Request(request + "\r\n", patience);
  }

  // A text message, masked as a client's must be.
  bool SendText(const std::string& text) {
    std::string frame;
    frame += static_cast<char>(0x81);
    if (text.size() < 126) {
      frame += static_cast<char>(0x80 | text.size());
    } else {
      frame += static_cast<char>(0x80 | 126);
      frame += static_cast<char>((text.size() >> 8) & 0xFF);
      frame += static_cast<char>(text.size() & 0xFF);
    }
    char mask[4];
    for (char& byte : mask) byte = static_cast<char>(random_());
    frame.append(mask, 4);
    for (std::size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    return SendAll(frame);
  }

  // The next text message; nullopt once the server closed, or at the deadline.
  std::optional<std::string> ReadText(std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    std::string message;
    for (;;) {
      const auto frame = NextFrame(deadline);
      if (!frame) return std::nullopt;
      const auto& [opcode, fin, payload] = *frame;
      if (opcode == 0x8) {
        closed_ = true;
        return std::nullopt;
      }
      if (opcode == 0x9 || opcode == 0xA) continue;  // pings are the socket's business
      message += payload;
      if (fin) return message;
    }
  }

  // Waits until the server closes the connection; false when it is still open at the end.
  bool ClosedByServer(std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (!closed_) {
      if (!ReadSome(deadline) && !closed_) return false;
      pending_.clear();
    }
    return true;
  }
  // Bytes read so far that no frame or answer took.
  std::size_t Unread() const { return pending_.size(); }

 private:
  struct Frame {
    int opcode;
    bool fin;
    std::string payload;
  };

  static std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  bool SendAll(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Reads what has come, waiting until the deadline (at a deadline passed, what is there
  // already); false when nothing came or once closed.
  bool ReadSome(Clock::time_point deadline) {
    if (closed_) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return false;
    char bytes[65536];
    const ssize_t got = recv(fd_, bytes, sizeof bytes, 0);
    if (got <= 0) {
      closed_ = true;
      return false;
    }
    pending_.append(bytes, static_cast<std::size_t>(got));
    return true;
  }

  std::optional<Frame> NextFrame(Clock::time_point deadline) {
    for (;;) {
      if (pending_.size() >= 2) {
        const auto first = static_cast<std::uint8_t>(pending_[0]);
        const auto second = static_cast<std::uint8_t>(pending_[1]);
        std::size_t header = 2;
        std::uint64_t length = second & 0x7F;
        if (length == 126 && pending_.size() >= 4) {
          length = (static_cast<std::uint8_t>(pending_[2]) << 8) |
                   static_cast<std::uint8_t>(pending_[3]);
          header = 4;
        } else if (length == 127 && pending_.size() >= 10) {
          length = 0;
          for (int i = 2; i < 10; ++i)
            length = (length << 8) | static_cast<std::uint8_t>(pending_[i]);
          header = 10;
        }
        const bool headerComplete = (second & 0x7F) < 126 || header > 2;
        if (headerComplete && pending_.size() >= header + length) {
          Frame frame{first & 0x0F, (first & 0x80) != 0, pending_.substr(header, length)};
          pending_.erase(0, header + length);
          return frame;
        }
      }
      if (!ReadSome(deadline)) return std::nullopt;
    }
  }

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string pending_;
  std::minstd_rand random_{42};
};

}  // namespace nimb::test
