/*
 * Turns the text of a board address into a numeric host, a port and a raw flag, and opens a TCP
 * connection to such an address within a time limit. Parsing tests the host with the same
 * conversion that connecting uses, so no name lookup takes place. The connection is started
 * without blocking and then awaited with poll, and the caller's stop callback is asked before each
 * wait. Both steps hand back a failure as readable text, and nothing is kept between calls.
 */
#include "platform/posix/board_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "support/text.h"

namespace nimb {

namespace {

constexpr std::string_view kForm =
    "tcp:ADDR:PORT takes a numeric address and a port, as in tcp:127.0.0.1:5000 or "
    "tcp:[::1]:5000 (no host names), and :raw after it for a connection without telnet";

ParsedBoardAddress Malformed(std::string what) {
  return {std::nullopt, false, std::move(what) + "; " + std::string(kForm)};
}

// Five digits at most keep the value well inside an int: 99999 parses and then fails the range
// test, as does -1, whose sign from_chars accepts. The parse must also reach the end of the text,
// so 80x is refused.
std::optional<int> PortNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// The socket address of a numeric host (IPv6 when it holds a colon); false when it is none.
bool SocketAddress(const BoardAddress& address, sockaddr_storage& storage, socklen_t& length) {
  storage = {};
  const bool v6 = address.host.find(':') != std::string::npos;
  if (v6) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(static_cast<std::uint16_t>(address.port));
    length = sizeof in6;
    return inet_pton(AF_INET6, address.host.c_str(), &in6.sin6_addr) == 1;
  }
  auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
  in4.sin_family = AF_INET;
  in4.sin_port = htons(static_cast<std::uint16_t>(address.port));
  length = sizeof in4;
  return inet_pton(AF_INET, address.host.c_str(), &in4.sin_addr) == 1;
}

// Whole seconds are shown as such: 10000 gives "10 seconds", 1500 gives "1500 ms".
std::string Duration(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
}

std::string ConnectFailure(const BoardAddress& address, int error, int timeoutMs) {
  const std::string where = address.Text();
  switch (error) {
    case ECONNREFUSED:
      return "connection refused: nothing listens on " + where +
             "; the board must wait for the door on that port before it starts the door";
    case ETIMEDOUT:
      return "no answer from " + where + " within " + Duration(timeoutMs) +
             "; the board must accept the door's connection on that port";
    default:
      return "no connection to " + where + " (" + std::strerror(error) +
             "); name the address and port the board waits on";
  }
}

// Waits for a connection in progress to end, within the time left; the errno of its end.
int AwaitConnection(int fd, std::chrono::steady_clock::time_point deadline,
                    const std::function<bool()>& stopped) {
  for (;;) {
    // EINTR doubles as the answer to a stop request. A signal that breaks off poll leads back here
    // through the continue below, so the request is noticed before the next wait.
    if (stopped && stopped()) return EINTR;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd connecting{fd, POLLOUT, 0};
    const int ready = poll(&connecting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    // Writable means only that the attempt has ended, well or badly; SO_ERROR tells which, with 0
    // for connected.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

}  // namespace

// Brackets keep the port apart from the colons of an IPv6 host: ::1 and 5000 give [::1]:5000.
std::string BoardAddress::Text() const {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Expects the text without its leading tcp:, which would be taken for the host. In [::1]:5000:raw
// the host is ::1 and the rest 5000:raw, which splits into port 5000 and the raw ending.
ParsedBoardAddress ParseBoardAddress(std::string_view text) {
  std::string_view host;
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return Malformed("\"[\" without \"]\"");
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
    if (rest.empty() || rest.front() != ':') return Malformed("no port after the address");
    rest.remove_prefix(1);
  } else {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return Malformed("no port after the address");
    host = text.substr(0, colon);
    rest = text.substr(colon + 1);
  }
  bool raw = false;
  if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
    const std::string_view ending = rest.substr(colon + 1);
    if (!EqualIgnoringCase(ending, "raw")) {
      return Malformed("unknown ending \":" + std::string(ending) + "\"");
    }
    raw = true;
    rest = rest.substr(0, colon);
  }
  const auto port = PortNumber(rest);
  if (!port) return Malformed("\"" + std::string(rest) + "\" is no port number from 1 to 65535");
  BoardAddress address{std::string(host), *port};
  sockaddr_storage storage{};
  socklen_t length = 0;
  const bool bracketed = text.front() == '[';
  if (host.empty() || bracketed != (host.find(':') != std::string_view::npos) ||
      !SocketAddress(address, storage, length)) {
    return Malformed("\"" + std::string(host) + "\" is no numeric address");
  }
  return {std::move(address), raw, {}};
}

// On success the caller owns the descriptor, which is still non-blocking and close-on-exec; on
// failure it is -1 and the text says why.
BoardConnection ConnectToBoard(const BoardAddress& address, int timeoutMs,
                               const std::function<bool()>& stopped) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (!SocketAddress(address, storage, length)) {
    return {-1, "\"" + address.host + "\" is no numeric address; " + std::string(kForm)};
  }
  const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return {-1, ConnectFailure(address, errno, timeoutMs)};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int error = connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0 ? 0 : errno;
  // A connect interrupted by a signal goes on in the background, so it is awaited like one in
  // progress and not called again.
  if (error == EINPROGRESS || error == EINTR) error = AwaitConnection(fd, deadline, stopped);
  if (error == 0) return {fd, {}};
  close(fd);
  if (error == EINTR)
    return {-1, "the door was asked to end while it connected to " + address.Text()};
  return {-1, ConnectFailure(address, error, timeoutMs)};
}

}  // namespace nimb
