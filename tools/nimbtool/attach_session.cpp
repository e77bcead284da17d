#include "attach_session.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <vector>

#include "attach.h"
#include "platform/console_wire.h"
#include "platform/keyboard.h"

namespace nimbtool {

namespace {

namespace wire = nimb::console_wire;

constexpr std::uint8_t kShiftKeys = nimb::kShiftLeft | nimb::kShiftRight;

sigset_t SignalsTaken() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGWINCH, SIGTERM, SIGHUP, SIGINT}) sigaddset(&signals, signal);
  return signals;
}

}  // namespace

AttachSession::AttachSession(ConsoleClient& door, const nimb::SysopTerminal& terminal)
    : door_(door), presenter_(terminal.OpenAnother()), keyboard_(terminal.OpenAnother(), false) {
  const sigset_t signals = SignalsTaken();
  sigprocmask(SIG_BLOCK, &signals, &savedMask_);
  signals_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  // The presenter takes the terminal before the keyboard looks at it, as in the door.
  presenter_.Present(screen_, true);
}

AttachSession::~AttachSession() {
  if (signals_ >= 0) close(signals_);
  sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

AttachSession::End AttachSession::Run() {
  // The screen may have come with the welcome.
  if (const auto end = TakeFromDoor()) return *end;
  for (;;) {
    pollfd ready[] = {{door_.Descriptor(), POLLIN, 0},
                      {keyboard_.WaitDescriptor(), POLLIN, 0},
                      {signals_, POLLIN, 0}};
    if (poll(ready, std::size(ready), -1) < 0) continue;
    if (const auto end = TakeSignals()) return *end;
    if (ready[0].revents != 0) {
      if (const auto end = TakeFromDoor()) return *end;
    }
    if (!ForwardKeys()) return End::Detached;
  }
}

std::optional<AttachSession::End> AttachSession::TakeFromDoor() {
  const bool open = door_.Receive();
  const int columns = door_.Welcome().columns;
  const int rows = door_.Welcome().rows;
  while (auto message = door_.Next()) {
    switch (message->type) {
      case wire::Type::Screen:
        if (!wire::ApplyScreen(message->payload, columns, rows, screen_)) return End::Damaged;
        break;
      case wire::Type::Changes:
        if (!wire::ApplyChanges(message->payload, columns, rows, screen_)) return End::Damaged;
        break;
      case wire::Type::Bell:
        presenter_.Bell();
        break;
      default:
        break;  // the activity, and what a later door may send
    }
  }
  // Everything that came is drawn at once: a terminal that is slow to draw skips frames.
  presenter_.Present(screen_, true);
  if (!open) return End::DoorEnded;
  return std::nullopt;
}

bool AttachSession::ForwardKeys() {
  std::vector<wire::Key> keys;
  bool detach = false;
  while (!detach && keyboard_.KeyWaiting()) {
    const std::uint8_t first = keyboard_.ReadKey();
    wire::Key key;
    key.extended = first == 0;
    key.code = key.extended ? keyboard_.ReadKey() : first;
    key.shift = (keyboard_.ShiftFlags() & kShiftKeys) != 0;
    detach = !key.extended && key.code == kDetachKey;
    if (!detach) keys.push_back(key);
  }
  // A door that has closed is seen at the next read.
  if (!keys.empty()) door_.Send(wire::EncodeKeys(keys));
  return !detach;
}

std::optional<AttachSession::End> AttachSession::TakeSignals() {
  signalfd_siginfo info{};
  while (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo != SIGWINCH) return End::Signal;
    presenter_.Present(screen_, true);
  }
  return std::nullopt;
}

}  // namespace nimbtool
