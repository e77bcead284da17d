// The caller's inactivity timeout, looked at by every beat of the heartbeat: once a minute of
// idle ticks the handler hears the idle minutes; when it answers true the caller is
// disconnected, the system log says why, and the door ends.
#pragma once

#include <cstdint>
#include <functional>

namespace nimb {

class CommPort;
class DoorLog;
class TimeKeeping;

class InactivityTimeout {
 public:
  // The idle ticks the time-keeping counts, the system log and the line that is lowered.
  struct Parts {
    TimeKeeping& time;
    DoorLog& log;
    CommPort& port;
  };
  explicit InactivityTimeout(const Parts& parts) : parts_(parts) {}

  void Check();

  // Called with the whole minutes of inactivity; true disconnects the caller. None: no
  // timeout.
  std::function<bool(std::uint16_t minutes)> Handler;

 private:
  Parts parts_;
};

}  // namespace nimb
