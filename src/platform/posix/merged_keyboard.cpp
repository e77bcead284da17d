/*
 * Joins the local keyboard and the attached consoles into one key stream with one epoll descriptor
 * to wait on. A read prefers a waiting local key to a console's, and notes its Shift state and
 * origin for the later questions about the key read last. The second byte of an extended key is
 * held back, and the next read hands it out before either side is asked again.
 */
#include "platform/posix/merged_keyboard.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace nimb {

namespace {

constexpr std::uint8_t kShiftKeys = kShiftLeft | kShiftRight;

void Watch(int set, int fd) {
  if (fd < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  epoll_ctl(set, EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

MergedKeyboard::MergedKeyboard(std::unique_ptr<Keyboard> local, ConsoleServer& console)
    : local_(std::move(local)), console_(console), wait_(epoll_create1(EPOLL_CLOEXEC)) {
  Watch(wait_, local_->WaitDescriptor());
  Watch(wait_, console_.WaitDescriptor());
}

MergedKeyboard::~MergedKeyboard() {
  if (wait_ >= 0) close(wait_);
}

bool MergedKeyboard::KeyWaiting() {
  if (secondPending_) return true;
  console_.Pump();
  return local_->KeyWaiting() || console_.KeyWaiting();
}

std::uint8_t MergedKeyboard::ReadKey() {
  if (secondPending_) {
    secondPending_ = false;
    return second_;
  }
  console_.Pump();
  if (local_->KeyWaiting()) {
    const std::uint8_t first = local_->ReadKey();
    shift_ = local_->ShiftFlags() & kShiftKeys;
    fromConsole_ = false;
    if (first == 0) {
      second_ = local_->ReadKey();
      secondPending_ = true;
    }
    // Both bytes of an extended key are in hand here, so one report covers them: 0 then 0x48 is
    // told as code 0x48 with the extended mark.
    console_.KeyRead(0, {first == 0 ? second_ : first, first == 0, shift_ != 0});
    return first;
  }
  if (!console_.KeyWaiting()) return 0;
  const console_wire::Key key = console_.TakeKey();
  shift_ = key.shift ? kShiftLeft : 0;
  fromConsole_ = true;
  console_.KeyRead(console_.LastKeyClient(), key);
  if (!key.extended) return key.code;
  second_ = key.code;
  secondPending_ = true;
  return 0;
}

std::uint8_t MergedKeyboard::ShiftFlags() {
  return static_cast<std::uint8_t>((local_->ShiftFlags() & kScrollLock) | shift_);
}

}  // namespace nimb
