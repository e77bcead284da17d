// What acts while a send to the caller is blocked (a caller who reads nothing): a signal and the
// sysop's hang-up key give the send up at once; the time limit and the inactivity timeout once
// the line has taken nothing for a while, when they are due; every other key waits in the
// type-ahead, and nothing is written to the line meanwhile. What was not sent is dropped. The
// sysop's screen is kept current meanwhile, as at every wait.
#pragma once

#include "platform/serial_driver.h"

namespace nimb {

class IdlePoint;
class Input;
class SignalWatch;
class TimeKeeping;

class SendGuard final : public BlockedSendCheck {
 public:
  // A due time limit or inactivity check gives a send up after this long without progress.
  static constexpr int kPatienceMs = 2000;
  // Nothing keeps a send waiting longer than this.
  static constexpr int kLongestStallMs = 60000;

  struct Parts {
    SignalWatch& signals;
    TimeKeeping& time;
    Input& keys;
    IdlePoint& idle;
  };
  explicit SendGuard(const Parts& parts) : parts_(parts) {}

  bool GiveUpSending(int stalledMilliseconds) override;
  // The door is ending: what the caller does not take within the patience is dropped.
  void Ending() { ending_ = true; }

 private:
  Parts parts_;
  bool ending_ = false;
};

}  // namespace nimb
