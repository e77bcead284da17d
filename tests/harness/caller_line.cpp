/*
 * Plays the caller's side of a line. A listener thread polls the caller's descriptor and hands
 * each piece to Take, which under mutex_ records the raw bytes, feeds the terminal with what is
 * left after telnet commands, and wakes the waiting tests; answers to the door go back through
 * Type, the same path as the test's keys. A byte in the wake pipe ends the thread, and
 * StopListening joins it before the descriptor it polls is closed or read elsewhere.
 */
#include "harness/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace nimb::test {

namespace {

// telnetState_ in the class is a plain int that starts at 0, so kData must stay first for a new
// line to begin in data.
enum TelnetState { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationCommand };

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;
constexpr unsigned char kBinary = 0;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSuppressGoAhead = 3;

// A telnet client's answer to the door's WILL or DO: yes to binary and suppress-go-ahead both
// ways and to the door's echo, no to everything else.
std::string Answer(unsigned char verb, unsigned char option) {
  const bool agreed =
      option == kBinary || option == kSuppressGoAhead || (option == kEcho && verb == kWill);
  // WILL is answered with DO or DONT, DO with WILL or WONT. The door's WILL echo (251, 1) gets DO
  // (253), but its DO echo gets WONT (252): the caller does not echo back.
  const unsigned char reply = verb == kWill ? (agreed ? kDo : kDont) : (agreed ? kWill : kWont);
  return {static_cast<char>(kIac), static_cast<char>(reply), static_cast<char>(option)};
}

}  // namespace

CallerLine::CallerLine(Kind kind) : kind_(kind) {
  if (!Open()) {
    // The destructor does not run when a constructor throws, so whatever Open got must be closed
    // here.
    CloseAll();
    throw std::runtime_error("cannot open a caller's line");
  }
  typeFd_ = fd_;
  listener_ = std::thread([this] { Listen(); });
}

CallerLine::CallerLine(Kind kind, int callerEnd) : kind_(kind), fd_(callerEnd), typeFd_(callerEnd) {
  StartListening();
}

CallerLine::CallerLine(int fromDoor, int toDoor)
    : kind_(Kind::Stdio), fd_(fromDoor), typeFd_(toDoor) {
  // Keys typed after the door has ended must fail, not end the test with SIGPIPE; the programs
  // the tests start get the default action back.
  signal(SIGPIPE, SIG_IGN);
  StartListening();
}

void CallerLine::StartListening() {
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    CloseAll();
    throw std::runtime_error("cannot listen on a caller's line");
  }
  listener_ = std::thread([this] { Listen(); });
}

CallerLine::~CallerLine() {
  StopListening();
  CloseAll();
}

bool CallerLine::Open() {
  if (pipe2(wake_, O_CLOEXEC) != 0) return false;
  if (kind_ == Kind::Pty) {
    // Not blocking: a key typed into a full line waits in Type, which can give it up.
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) return false;
    setting_ = ptsname(fd_);
    doorEnd_ = open(setting_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return doorEnd_ >= 0;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return false;
  fd_ = pair[0];
  fcntl(fd_, F_SETFD, FD_CLOEXEC);  // the caller's end stays here; the door inherits the other
  doorEnd_ = pair[1];
  setting_ = "fd:" + std::to_string(doorEnd_);
  return true;
}

void CallerLine::CloseAll() {
  // On stdio the keys have a descriptor of their own; elsewhere both members hold one number,
  // which must be closed once.
  if (typeFd_ != fd_ && typeFd_ >= 0) close(typeFd_);
  typeFd_ = -1;
  for (int* fd : {&fd_, &doorEnd_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool CallerLine::Type(std::string_view bytes) {
  std::lock_guard lock(typing_);
  while (!bytes.empty()) {
    if (doorReleased_) return false;
    // MSG_NOSIGNAL turns a closed connection into an error instead of SIGPIPE, and MSG_DONTWAIT
    // gives EAGAIN on a full socket even if the descriptor itself blocks.
    const ssize_t n = kind_ == Kind::TelnetSocket
                          ? send(typeFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                          : write(typeFd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The door reads slowly or not at all: wait for room, looking now and then whether the
      // door is gone.
      pollfd room{typeFd_, POLLOUT, 0};
      poll(&room, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string CallerLine::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

ScreenRows CallerLine::Rows() const {
  std::lock_guard lock(mutex_);
  return screen_.Rows();
}

ScreenCells CallerLine::Cells() const {
  std::lock_guard lock(mutex_);
  return screen_.Cells();
}

bool CallerLine::WaitForText(std::string_view text, const Deadline& deadline) {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline.When(),
                             [&] { return received_.find(text) != std::string::npos; });
}

// `shown` runs with mutex_ held: it must look only at the screen it is given, as a call to Rows,
// Cells or Received would lock the same mutex again.
bool CallerLine::WaitForScreen(const std::function<bool(const CallerScreen&)>& shown,
                               const Deadline& deadline) {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline.When(), [&] { return shown(screen_); });
}

bool CallerLine::WaitForRows(const ScreenRows& expected, const Deadline& deadline) {
  const ScreenRows want = Trimmed(expected);
  return WaitForScreen([&](const CallerScreen& screen) { return screen.Rows() == want; }, deadline);
}

bool CallerLine::WaitForTheEnd(const Deadline& deadline) {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline.When(), [&] { return ended_; });
}

void CallerLine::HangUp() {
  StopListening();
  std::lock_guard lock(typing_);
  // Forgetting the number makes a later Type fail, rather than write to whatever file takes that
  // number next.
  if (typeFd_ == fd_) typeFd_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void CallerLine::ReleaseDoorEnd() {
  // Set without taking typing_, which a Type waiting for room still holds; it sees the flag after
  // its poll, about 100 ms later at most.
  doorReleased_ = true;
  if (doorEnd_ >= 0) close(doorEnd_);
  doorEnd_ = -1;
}

void CallerLine::ReadToTheEnd() {
  StopListening();
  // With the door's end perhaps still open here, a blocking read would wait for ever on an empty
  // line; now it fails with EAGAIN and the loop ends.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    Take(buffer.data(), static_cast<std::size_t>(n));
  }
}

void CallerLine::Listen() {
  std::array<char, 4096> buffer{};
  for (;;) {
    std::array<pollfd, 2> fds = {pollfd{fd_, POLLIN, 0}, pollfd{wake_[0], POLLIN, 0}};
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe comes first: bytes still on the line stay there for ReadToTheEnd.
    if (fds[1].revents != 0) return;
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // the line is gone: nothing more will come
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
      return;
    }
    Take(buffer.data(), static_cast<std::size_t>(n));
  }
}

void CallerLine::Take(const char* bytes, std::size_t size) {
  const std::string_view piece(bytes, size);
  std::string answers;
  {
    std::lock_guard lock(mutex_);
    received_.append(piece);
    Show(kind_ == Kind::TelnetSocket ? TelnetData(piece, answers) : std::string(piece));
    changed_.notify_all();
  }
  // Sent after mutex_ is released: Type may wait for room, and the tests must still be able to
  // read the screen meanwhile.
  if (!answers.empty()) Type(answers);
}

void CallerLine::TakeUtf8() {
  std::lock_guard lock(mutex_);
  utf8_ = true;
}

void CallerLine::Show(const std::string& data) {
  if (!utf8_) {
    screen_.Feed(data);
    return;
  }
  // libvterm garbles a character split across two writes: a piece ends after a whole one.
  std::string text = partialCharacter_ + data;
  std::size_t whole = text.size();
  // Looks back for the last lead byte, three bytes at most, since a fourth would complete the
  // longest character. A piece ending in E2 82 finds E2 at back 2, which needs 3 bytes, so both
  // are kept for the next piece.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (length > back) whole = text.size() - back;
    break;
  }
  partialCharacter_ = text.substr(whole);
  text.resize(whole);
  screen_.FeedUtf8(text);
}

// Commands, negotiations and subnegotiations dropped, a doubled IAC one 0xFF; the state carries
// a command cut between two reads.
std::string CallerLine::TelnetData(std::string_view bytes, std::string& answers) {
  std::string data;
  for (const unsigned char byte : bytes) {
    switch (telnetState_) {
      case kData:
        if (byte == kIac) {
          telnetState_ = kCommand;
        } else {
          data += static_cast<char>(byte);
        }
        break;
      case kCommand:
        telnetVerb_ = byte;
        // Only WILL to DONT (251 to 254) carry an option. FF FB 01 goes through kCommand and
        // kOption and leaves no data, while FF FF returns to kData with one FF.
        telnetState_ = byte >= kWill && byte <= kDont ? kOption
                       : byte == kSb                  ? kSubnegotiation
                                                      : kData;
        if (byte == kIac) data += static_cast<char>(byte);
        break;
      case kOption:
        // Each request is answered once, so that no answer is ever answered again.
        if ((telnetVerb_ == kWill || telnetVerb_ == kDo) &&
            answered_.emplace(telnetVerb_, byte).second) {
          answers += Answer(telnetVerb_, byte);
        }
        telnetState_ = kData;
        break;
      case kSubnegotiation:
        if (byte == kIac) telnetState_ = kSubnegotiationCommand;
        break;
      default:
        telnetState_ = byte == kSe ? kData : kSubnegotiation;
        break;
    }
  }
  return data;
}

void CallerLine::StopListening() {
  if (!listener_.joinable()) return;
  // The byte is never read, so the pipe stays readable and the listener sees it whenever it next
  // polls.
  [[maybe_unused]] const ssize_t n = write(wake_[1], "x", 1);
  listener_.join();
}

}  // namespace nimb::test
