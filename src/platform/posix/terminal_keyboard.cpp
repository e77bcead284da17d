#include "platform/posix/terminal_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace nimb {

namespace {

// Reads per look at the terminal, so a flood of input cannot hold the door.
constexpr int kMaxReads = 16;

bool Watch(int set, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return epoll_ctl(set, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, bool scrollLock, std::chrono::milliseconds pause)
    : fd_(fd), pause_(pause), scrollLock_(scrollLock) {
  if (fd_ < 0 || !isatty(fd_)) {
    lost_ = true;
    return;
  }
  savedFlags_ = fcntl(fd_, F_GETFL);
  if (savedFlags_ >= 0) fcntl(fd_, F_SETFL, savedFlags_ | O_NONBLOCK);
  wait_ = epoll_create1(EPOLL_CLOEXEC);
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (wait_ < 0 || timer_ < 0 || !Watch(wait_, fd_) || !Watch(wait_, timer_)) lost_ = true;
}

TerminalKeyboard::~TerminalKeyboard() {
  mode_.GiveBackUnlessChanged();
  if (savedFlags_ >= 0) fcntl(fd_, F_SETFL, savedFlags_);
  if (timer_ >= 0) close(timer_);
  if (wait_ >= 0) close(wait_);
  if (fd_ >= 0) close(fd_);
}

bool TerminalKeyboard::KeyWaiting() {
  if (secondPending_) return true;
  Pump();
  return decoder_.HasKey();
}

std::uint8_t TerminalKeyboard::ReadKey() {
  if (secondPending_) {
    secondPending_ = false;
    return second_;
  }
  if (!decoder_.HasKey()) Pump();
  if (!decoder_.HasKey()) return 0;
  const DecodedKey key = decoder_.TakeKey();
  shifted_ = key.shift;
  if (!key.extended) return key.code;
  secondPending_ = true;
  second_ = key.code;
  return 0;
}

std::uint8_t TerminalKeyboard::ShiftFlags() {
  return static_cast<std::uint8_t>((scrollLock_ ? kScrollLock : 0) | (shifted_ ? kShiftLeft : 0));
}

void TerminalKeyboard::Pump() {
  if (lost_ || !FollowMode()) return;
  // A burst the door has not taken yet waits in the terminal: nothing typed is lost.
  if (decoder_.Full()) {
    Hold(true);
    return;
  }
  const bool resumed = Hold(false);
  bool fed = false;
  char bytes[256];
  for (int reads = 0; reads < kMaxReads && !decoder_.Full(); ++reads) {
    const ssize_t got = read(fd_, bytes, sizeof bytes);
    if (got > 0) {
      decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
      fed = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Nothing now in a mode that lets a read return empty, or the terminal is gone.
    if (got == 0 && !HungUp()) break;
    LoseTerminal();
    return;
  }
  if (decoder_.Full()) {
    // The rest of an open sequence may be among the bytes not read yet: no pause settles it
    // before they are.
    Hold(true);
    return;
  }
  // New bytes start the pause again; the bytes are read first, so a sequence whose rest came
  // just as the pause ended is still whole. A sequence held open while the terminal was not
  // read has its pause from now.
  if (fed || (resumed && decoder_.Waiting())) {
    ArmPause(decoder_.Waiting());
  } else if (PauseEnded()) {
    decoder_.NoMoreBytes();
  }
}

bool TerminalKeyboard::Hold(bool hold) {
  if (hold == held_) return false;
  held_ = hold;
  if (hold) {
    // Out of the wait set: a terminal with bytes that are not read would wake every wait.
    epoll_ctl(wait_, EPOLL_CTL_DEL, fd_, nullptr);
    ArmPause(false);
  } else {
    Watch(wait_, fd_);
  }
  return !hold;
}

bool TerminalKeyboard::FollowMode() {
  const auto now = CurrentMode(fd_);
  if (!now) return true;
  if ((now->c_lflag & ICANON) == 0) {
    if (!mode_.StillSet()) othersOwn_ = true;
    return true;
  }
  if (othersOwn_) return false;
  mode_.Take(fd_, RawInputKeepingOutput);
  return true;
}

void TerminalKeyboard::ArmPause(bool open) {
  itimerspec when{};
  if (open) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pause_);
    when.it_value.tv_sec = static_cast<time_t>(seconds.count());
    when.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(pause_ - seconds).count());
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  }
  // Setting the timer also forgets an expiry not yet read.
  timerfd_settime(timer_, 0, &when, nullptr);
  pauseArmed_ = open;
}

bool TerminalKeyboard::PauseEnded() {
  // A timer that is not running has no expiry to read.
  if (!pauseArmed_) return false;
  std::uint64_t expiries = 0;
  if (read(timer_, &expiries, sizeof expiries) != static_cast<ssize_t>(sizeof expiries)) {
    return false;
  }
  pauseArmed_ = false;  // it runs once
  return true;
}

bool TerminalKeyboard::HungUp() const {
  pollfd state{fd_, POLLIN, 0};
  return poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TerminalKeyboard::LoseTerminal() {
  // Out of the wait set, or a hung-up terminal would keep every idle wait from waiting.
  lost_ = true;
  epoll_ctl(wait_, EPOLL_CTL_DEL, fd_, nullptr);
  ArmPause(false);
  decoder_.NoMoreBytes();
}

}  // namespace nimb
