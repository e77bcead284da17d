#include "board/signal_watch.h"

#include <csignal>
#include <string>

#include "board/door_log.h"
#include "platform/os.h"
#include "support/failures.h"

namespace nimb {

namespace {

std::string SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return std::to_string(signal);
  }
}

}  // namespace

void SignalWatch::CheckSignal() {
  static_assert(SIGHUP != 0);
  const int signal = os_.PendingSignal();
  if (signal == 0 || actedOn_) return;
  actedOn_ = true;
  // A hang-up is the caller's; the others are the system's or the sysop's, and say which.
  if (signal == SIGHUP) {
    log_.WriteDoorLog("Carrier lost.");
  } else {
    log_.WriteDoorLog("Ended by signal " + SignalName(signal) + ".");
  }
  EndDoor(0);
}

bool SignalWatch::Pending() const {
  return os_.PendingSignal() != 0;
}

}  // namespace nimb
