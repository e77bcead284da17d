#include "platform/posix/telnet_line.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/posix/descriptor_io.h"

namespace nimb {

namespace {

// What we take: binary both ways, suppress-go-ahead both ways, and we echo (the caller does
// not). libtelnet refuses every other option.
const telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// The same for the guard: the options we enable on our side, and those the caller may enable.
NegotiationGuard GuardOfTheOptions() {
  std::bitset<256> ours;
  std::bitset<256> theirs;
  for (const telnet_telopt_t* option = kTelnetOptions; option->telopt >= 0; ++option) {
    if (option->us == TELNET_WILL) ours.set(static_cast<std::size_t>(option->telopt));
    if (option->him == TELNET_DO) theirs.set(static_cast<std::size_t>(option->telopt));
  }
  return NegotiationGuard(ours, theirs);
}

// Why an open descriptor is no connection the door can speak on; empty when it is one: a stream
// socket that is not listening.
std::string NotAConnection(int fd) {
  const std::string descriptor = "descriptor " + std::to_string(fd);
  int type = 0;
  socklen_t length = sizeof type;
  // Init has already found the descriptor open, so a failure here is taken to mean that it is
  // something other than a socket.
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
    return descriptor + " is " + line_io::DescriptorSort(fd) +
           ", not a socket; fd:N takes the caller's connection (stdio the standard streams, a "
           "device path a tty)";
  }
  if (type != SOCK_STREAM) {
    return descriptor +
           " is a socket but not a connection (no stream); fd:N takes the caller's "
           "connection";
  }
  int listening = 0;
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening != 0) {
    return descriptor + " is a listening socket; the board hands down the accepted connection";
  }
  return {};
}

}  // namespace

TelnetLine::TelnetLine(int fd, Protocol protocol, StopCheck stopped, LineOwner owner)
    : PosixLine(std::move(stopped)),
      fd_(fd),
      protocol_(protocol),
      owner_(owner),
      guard_(GuardOfTheOptions()) {}

// Deinit runs while the descriptor is still open, so the blocking mode can be put back before a
// descriptor the door owns is closed.
TelnetLine::~TelnetLine() {
  if (open_) Deinit();
  if (telnet_ != nullptr) telnet_free(telnet_);
  if (owner_ == LineOwner::kDoor && fd_ >= 0) close(fd_);
}

std::uint16_t TelnetLine::Init(int) {
  if (open_) return Opened();
  if (fd_ < 0) return Refused("no descriptor; fd:N takes the number of the caller's connection");
  const int statusFlags = fcntl(fd_, F_GETFL);
  if (statusFlags < 0) return Refused(line_io::NotOpenInTheDoor(fd_, Kind()));
  if (std::string why = NotAConnection(fd_); !why.empty()) return Refused(std::move(why));
  if (!started_) {
    if (protocol_ == Protocol::kTelnet) {
      telnet_ = telnet_init(kTelnetOptions, &TelnetLine::OnEvent, 0, this);
      if (telnet_ == nullptr) return Refused("telnet could not be set up (out of memory)");
    }
    foundNonBlocking_ = (statusFlags & O_NONBLOCK) != 0;
  }
  posix_io::SetStatusFlag(fd_, O_NONBLOCK, true);
  posix_io::SetDescriptorFlag(fd_, FD_CLOEXEC, true);
  open_ = true;
  if (!started_) {
    started_ = true;
    Negotiate();
  }
  Refresh();
  return Opened();
}

// What the door wants, said once at the start of the call.
void TelnetLine::Negotiate() {
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
}

void TelnetLine::Deinit() {
  if (!open_) return;
  posix_io::SetStatusFlag(fd_, O_NONBLOCK, foundNonBlocking_);
  open_ = false;
  Refresh();
}

// libtelnet calls this from inside telnet_recv, telnet_send, telnet_negotiate and telnet_iac, so
// received_, lost_ and the option sets may have changed by the time those return.
void TelnetLine::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto& line = *static_cast<TelnetLine*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      line.Deliver(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      line.SendToPeer(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      line.Negotiated(*event);
      break;
    case TELNET_EV_ERROR:
      line.lost_ = true;
      break;
    default:
      // Commands (NOP, AYT, BRK ...), the caller's own options and subnegotiation: not data.
      break;
  }
}

// libtelnet reports an option once its negotiation has ended: DO/DONT for ours, WILL/WONT for
// the caller's.
void TelnetLine::Negotiated(const telnet_event_t& event) {
  const std::uint8_t option = event.neg.telopt;
  switch (event.type) {
    case TELNET_EV_WILL:
      guard_.Changed(NegotiationGuard::kWill, option);
      break;
    case TELNET_EV_WONT:
      guard_.Changed(NegotiationGuard::kWont, option);
      break;
    case TELNET_EV_DO:
      guard_.Changed(NegotiationGuard::kDo, option);
      break;
    case TELNET_EV_DONT:
      guard_.Changed(NegotiationGuard::kDont, option);
      break;
    default:
      return;
  }
  binaryOut_ = guard_.Ours(TELNET_TELOPT_BINARY);
}

// Drops one LF or NUL right after a CR: a, CR, LF, b is stored as a, CR, b. afterCr_ outlives the
// call, so the pair is also recognized when its two bytes arrive in different reads.
void TelnetLine::Deliver(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (afterCr_ && (byte == '\n' || byte == 0)) {
      afterCr_ = false;
      continue;
    }
    received_.Append(byte);
    afterCr_ = byte == '\r';
  }
}

void TelnetLine::SendToPeer(const char* bytes, std::size_t n) {
  if (!open_ || lost_ || abandoned_ || n == 0) return;
  // True only during telnet_recv, so these bytes are an answer to the caller. Waiting for room
  // here would let a caller who reads nothing stall the door's own reading.
  if (receiving_) {
    HoldReply(bytes, n);
    return;
  }
  WriteHeldReplies();
  // Writing the held answers may have set lost_ or abandoned_, so the test is made again before
  // the new bytes go.
  if (!open_ || lost_ || abandoned_) return;
  WriteWithPatience(bytes, n);
}

void TelnetLine::WriteHeldReplies() {
  if (heldReplies_.empty()) return;
  // Taken out before the write, so the answers get one try here and what a failed write leaves is
  // not sent again. The clear() is needed because a moved-from string has no guaranteed content.
  const std::string held = std::move(heldReplies_);
  heldReplies_.clear();
  WriteWithPatience(held.data(), held.size());
}

void TelnetLine::WriteWithPatience(const char* bytes, std::size_t n) {
  switch (posix_io::WriteAll(fd_, bytes, n, SendPatience(true))) {
    case posix_io::WriteEnd::kWritten:
      break;
    case posix_io::WriteEnd::kBroken:
      lost_ = true;
      break;
    case posix_io::WriteEnd::kGaveUp:
    case posix_io::WriteEnd::kInterrupted:
      // The door is ending; a send the door's checks gave up (a caller who reads nothing)
      // only drops its own rest.
      if (Stopped()) abandoned_ = true;
      break;
  }
}

void TelnetLine::HoldReply(const char* bytes, std::size_t n) {
  if (heldReplies_.empty()) {
    SendHeldReplies();
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error, which sets lost_
    // below, instead of a SIGPIPE that would by default end the process.
    const ssize_t written = send(fd_, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      lost_ = true;
      return;
    }
    const std::size_t sent = written > 0 ? static_cast<std::size_t>(written) : 0;
    // The rest of a reply that went out in part must follow it, however full the line.
    if (sent > 0 || heldReplies_.size() + n <= kHeldReplyLimit) {
      // When 1 byte of a 3-byte answer went out, the other 2 are held; when none did, all 3 are.
      heldReplies_.append(bytes + sent, n - sent);
    }
    return;
  }
  // Behind bytes already held, an answer is taken whole or not at all, so no command is cut: with
  // 1020 held, 3 more fit (1023) but 6 more (1026) do not.
  if (heldReplies_.size() + n <= kHeldReplyLimit) heldReplies_.append(bytes, n);
}

void TelnetLine::SendHeldReplies() {
  while (!heldReplies_.empty() && open_ && !lost_) {
    const ssize_t written =
        send(fd_, heldReplies_.data(), heldReplies_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      // A short send removes just what the socket took; the loop goes on until nothing is held or
      // the socket is full.
      heldReplies_.erase(0, static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) lost_ = true;
      return;
    }
  }
}

void TelnetLine::FillReceive() {
  if (!open_ || lost_ || !received_.Empty()) return;
  std::array<char, 1024> chunk{};
  // A read may hold nothing but commands; a few more are tried before the answer is "none".
  for (int tries = 0; tries < 4 && received_.Empty() && !lost_; ++tries) {
    abandoned_ = false;
    const ssize_t n = recv(fd_, chunk.data(), chunk.size(), 0);
    if (n > 0) {
      if (telnet_ != nullptr) {
        TakeTelnet(reinterpret_cast<const std::uint8_t*>(chunk.data()),
                   static_cast<std::size_t>(n));
      } else {
        received_.Append(reinterpret_cast<const std::uint8_t*>(chunk.data()),
                         static_cast<std::size_t>(n));
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    lost_ = true;  // end of file (the caller closed), ECONNRESET, ...
  }
}

void TelnetLine::TakeTelnet(const std::uint8_t* bytes, std::size_t n) {
  // The library acts on each negotiation that passes before the next is admitted, so that the
  // guard sees what came of it.
  while (n > 0) {
    filtered_.clear();
    const std::size_t taken = filter_.Filter(bytes, n, filtered_);
    bytes += taken;
    n -= taken;
    if (filtered_.empty()) continue;
    receiving_ = true;
    telnet_recv(telnet_, filtered_.data(), filtered_.size());
    receiving_ = false;
  }
}

// Input is taken in first because it can give rise to answers, which SendHeldReplies then pushes
// on. Bytes received before a hang-up are still reported as waiting, even with the carrier gone.
std::uint16_t TelnetLine::LookAtLine() {
  FillReceive();
  SendHeldReplies();
  std::uint16_t status = 0;
  if (!received_.Empty()) status |= kStatusDataWaiting;
  if (open_ && !lost_) {
    // With no events asked for, poll reports only hang-up, error or an invalid descriptor, and the
    // zero timeout keeps it from waiting.
    pollfd line{fd_, 0, 0};
    if (poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) lost_ = true;
  }
  if (open_ && !lost_) status |= kStatusCarrier;
  // A closed or lost line counts as empty, so nobody waits for output that can no longer leave.
  if (!open_ || lost_ || (heldReplies_.empty() && line_io::OutputQueued(fd_) == 0)) {
    status |= kStatusOutputEmpty;
  }
  return status;
}

void TelnetLine::WriteOut(const std::uint8_t* bytes, std::size_t n) {
  if (!open_ || lost_ || n == 0) return;
  abandoned_ = false;
  if (telnet_ == nullptr) {
    SendToPeer(reinterpret_cast<const char*>(bytes), n);
  } else {
    SendTelnet(bytes, n);
  }
}

void TelnetLine::SendTelnet(const std::uint8_t* bytes, std::size_t n) {
  const auto send = [this](const std::uint8_t* from, std::size_t count) {
    if (count > 0) telnet_send(telnet_, reinterpret_cast<const char*>(from), count);
  };
  if (binaryOut_) {
    send(bytes, n);
    return;
  }
  // Without binary mode a CR that is not the start of CR LF goes out as CR NUL.
  static constexpr std::uint8_t kNul = 0;
  // start marks the first byte not yet sent. For A, CR, B, CR, LF the loop sends A CR and a NUL,
  // then leaves the second CR alone, and the tail B CR LF goes out after the loop. A CR that ends
  // the buffer counts as lone.
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\r' && (i + 1 == n || bytes[i + 1] != '\n')) {
      send(bytes + start, i + 1 - start);
      send(&kNul, 1);
      start = i + 1;
    }
  }
  send(bytes + start, n - start);
}

bool TelnetLine::WaitUntilSent() {
  // OutputQueued is asked about the descriptor alone, so answers still held in the object are
  // written to it before the wait begins.
  if (open_ && !lost_ && !abandoned_) WriteHeldReplies();
  line_io::DrainStall stall;
  while (open_ && !lost_ && !Stopped()) {
    const int queued = line_io::OutputQueued(fd_);
    if (queued == 0) return true;
    // The one way to answer false: the queue has stalled long enough for the send to be given up.
    // A lost line, a stop or a nap cut short ends the wait with true.
    if (GiveUpBlockedSend(stall.Stalled(queued))) return false;
    const line_io::Nap nap = line_io::NapOnLine(fd_, line_io::kDrainNapMs);
    if (nap == line_io::Nap::kHungUp) lost_ = true;
    if (nap != line_io::Nap::kElapsed) return true;
  }
  return true;
}

void TelnetLine::SetDtr(bool raised) {
  if (!open_ || raised) return;
  // shutdown ends the connection itself, even where the descriptor belongs to the board and must
  // stay open.
  shutdown(fd_, SHUT_RDWR);
  lost_ = true;
  Refresh();
}

void TelnetLine::PurgeOutput() {
  DropQueued();
}

void TelnetLine::Break(bool on) {
  if (!on || telnet_ == nullptr || !open_ || lost_) return;
  abandoned_ = false;
  // The command comes back through OnEvent to SendToPeer, so answers still held go out ahead of
  // it.
  telnet_iac(telnet_, TELNET_BREAK);
}

void TelnetLine::ShareWithProgram(bool shared) {
  if (!open_) return;
  // Close-on-exec must be off for the descriptor to survive into the program. O_NONBLOCK belongs
  // to the open file description, which the program shares, so the mode found at the start is put
  // back for it and non-blocking is set again afterwards.
  posix_io::SetDescriptorFlag(fd_, FD_CLOEXEC, !shared);
  posix_io::SetStatusFlag(fd_, O_NONBLOCK, shared ? foundNonBlocking_ : true);
}

}  // namespace nimb
