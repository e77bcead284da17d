/*
 * Ends the door on the first pending signal.
 */
#include "board/signal_watch.h"

#include <csignal>

#include "board/door_log.h"
#include "platform/os.h"
#include "support/failures.h"

namespace nimb {

void SignalWatch::CheckSignal() {
  static_assert(SIGHUP != 0);
  const int signal = os_.PendingSignal();
  if (signal == 0 || actedOn_) return;
  // Set first, so a check made while logging or ending returns at once.
  actedOn_ = true;
  if (signal == SIGHUP) log_.WriteDoorLog("Carrier lost.");
  EndDoor(0);
}

bool SignalWatch::Pending() const {
  return os_.PendingSignal() != 0;
}

}  // namespace nimb
