// The door's idle points: every wait, polling or plain, brings both sides up to date first
// (the caller's pending output written, the sysop's screen redrawn) and ends the door once a
// termination signal has come.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/os.h"
#include "platform/waits.h"

namespace nimb {

class Clock;
class SignalWatch;
class LocalScreen;
class SerialDriver;
class VideoBuffer;

class IdlePoint final : public Waits {
 public:
  struct Parts {
    Os& os;
    Clock& clock;
    LocalScreen& display;
    const VideoBuffer& video;
    SerialDriver& line;
    SignalWatch& signals;
  };
  explicit IdlePoint(const Parts& parts) : parts_(parts) {}

  void Idle(std::uint32_t milliseconds) override;
  void Delay(std::uint32_t milliseconds) override;
  // An idle wait that only input on `fd` (the sysop's keyboard) ends early, until the clock's
  // Milliseconds reach `until`: counted once both sides are up to date, so that the time their
  // output takes is part of the wait.
  void IdleOnUntil(int fd, std::uint64_t until);
  // Ends the door when a termination signal has arrived.
  void CheckSignal();
  // The sysop's screen brought up to date.
  void Present(bool urgent);
  // The waits so far; after each the caller's line has been looked at again.
  std::uint64_t WaitCount() const { return waits_; }

  // Hears of each program started without a wait (Os::StartDetached) once it has ended: after
  // every wait the door reaps those that have, so none stays a zombie for longer than a wait
  // (a second at most at a prompt), with no signal handler of its own.
  std::function<void(const Os::DetachedEnd&)> DetachedEnded;

 private:
  void ReapDetached();
  // Around the clock's idle wait: both sides up to date first, the line looked at after.
  void IdleAs(const std::function<void()>& idle);

  Parts parts_;
  std::uint64_t waits_ = 0;
};

}  // namespace nimb
