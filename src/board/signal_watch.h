// The termination signals (SIGHUP, SIGTERM, SIGINT) as the door acts on them: the platform only
// notes a signal; the door ends at its next look here, once, and logs one line: a hang-up as a
// lost carrier, another signal by its name.
#pragma once

namespace nimb {

class DoorLog;
class Os;

class SignalWatch {
 public:
  SignalWatch(Os& os, DoorLog& log) : os_(os), log_(log) {}

  // Ends the door when a termination signal has arrived; acts on the first one only once.
  void CheckSignal();
  // True once a termination signal has arrived.
  bool Pending() const;

 private:
  Os& os_;
  DoorLog& log_;
  bool actedOn_ = false;
};

}  // namespace nimb
