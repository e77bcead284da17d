/*
 * Connects to a door's console socket, checks who holds the other end, exchanges hello and
 * welcome, and then carries bytes both ways. The constructor does the whole greeting, so an object
 * that exists is connected and welcomed; each failure on the way goes through Fail, which closes
 * the socket and throws. Incoming bytes go from Receive into reader_, which puts messages together
 * for Next, however the bytes were split. The socket never blocks: the waiting is done in
 * FirstMessage and within Send.
 */
#include "console_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "errors.h"
#include "platform/posix/console_socket.h"
#include "platform/posix/descriptor_io.h"

namespace nimbtool {

namespace {

namespace wire = nimb::console_wire;

// How long the door may take no keys before the client gives up on it.
constexpr int kSendStallMs = 2000;

std::string WhyNotConnected(int error) {
  switch (error) {
    case ECONNREFUSED:
      return "does not answer: no door listens there (one that ended may have left it)";
    case ENOENT:
      return "is not there: is the door running, and NIMB_CONSOLE_SOCKET set for it?";
    case EAGAIN:
      return "takes no more connections now";
    default:
      return "cannot be reached: " + std::string(std::strerror(error));
  }
}

}  // namespace

ConsoleClient::ConsoleClient(const std::string& path, uid_t user, int patienceMs) : path_(path) {
  // This must come before the memcpy below, which copies the whole path into the fixed array of
  // sockaddr_un.
  if (path.size() > nimb::ConsoleSocket::kMaxPath) Fail("is too long for a socket's path");
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) Fail("gets no socket: " + std::string(std::strerror(errno)));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Fail(WhyNotConnected(errno));
  }
  // Checked before the hello, so that nothing is sent to a socket another user holds.
  if (!nimb::PeerIsUser(fd_, user)) {
    Fail("is held by another user: it is not your door's, and it would read your keys");
  }
  // A door that refuses may have closed already; its refusal is still there to read.
  Send(wire::EncodeHello());
  const wire::Message first = FirstMessage(patienceMs);
  if (first.type == wire::Type::Refusal) {
    const auto refusal = wire::ReadRefusal(first.payload);
    Fail("is refused by the door: " + (refusal ? refusal->reason : std::string("no reason given")));
  }
  const auto welcome =
      first.type == wire::Type::Welcome ? wire::ReadWelcome(first.payload) : std::nullopt;
  if (!welcome) Fail("does not answer as a door's sysop console");
  if (welcome->version != wire::kVersion) {
    Fail("answers in version " + std::to_string(welcome->version) +
         " of the console's wire format; this nimbtool speaks version " +
         std::to_string(wire::kVersion));
  }
  // Both sizes must lie from 1 up to the constants of this build; zero is turned away here as
  // well.
  if (welcome->columns < 1 || welcome->columns > nimb::kScreenColumns || welcome->rows < 1 ||
      welcome->rows > nimb::kScreenRows) {
    Fail("has a screen of " + std::to_string(welcome->columns) + " x " +
         std::to_string(welcome->rows) + ", larger than this nimbtool shows");
  }
  welcome_ = *welcome;
}

ConsoleClient::~ConsoleClient() {
  if (fd_ >= 0) close(fd_);
}

bool ConsoleClient::Receive() {
  char bytes[16384];
  for (;;) {
    // Reads until nothing is waiting. On a close, bytes read earlier in the loop are already in
    // reader_, so a caller should take the messages from Next before acting on false. An error
    // other than an interrupt or an empty socket counts as closed.
    const ssize_t got = recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got > 0) {
      reader_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

bool ConsoleClient::Send(std::string_view bytes) {
  nimb::posix_io::WritePatience patience;
  patience.socket = true;
  patience.stallMs = kSendStallMs;
  return nimb::posix_io::WriteAll(fd_, bytes.data(), bytes.size(), patience) ==
         nimb::posix_io::WriteEnd::kWritten;
}

wire::Message ConsoleClient::FirstMessage(int patienceMs) {
  // The deadline is fixed once, so a door that sends its message in small pieces does not stretch
  // the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  for (;;) {
    const bool open = Receive();
    // Asked before `open` is looked at, since a refusal may arrive together with the close.
    if (auto message = reader_.Next()) return *message;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!open) {
      Fail(reader_.Unread() > 0 ? "does not answer as a door's sysop console"
                                : "was closed by the door before it said anything");
    }
    if (left.count() <= 0) Fail("does not answer in time");
    pollfd ready{fd_, POLLIN, 0};
    // The result is not needed: after data, a timeout or a signal the loop reads again and works
    // out the time left anew.
    poll(&ready, 1, static_cast<int>(left.count()));
  }
}

// Closes the descriptor itself because a constructor that throws gets no destructor call.
void ConsoleClient::Fail(const std::string& what) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // A reason of the door's, or a question, ends a sentence already.
  const bool ended = what.ends_with('.') || what.ends_with('?');
  throw ConsoleError("the console socket " + path_ + " " + what + (ended ? "" : "."));
}

}  // namespace nimbtool
