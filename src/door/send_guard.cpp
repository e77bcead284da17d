/*
 * Answers during a blocked send whether to drop it, testing urgent reasons first and time limits
 * only after the patience has run out.
 */
#include "door/send_guard.h"

#include "board/signal_watch.h"
#include "console/time_keeping.h"
#include "door/idle_point.h"
#include "door/input.h"

namespace nimb {

bool SendGuard::GiveUpSending(int stalledMilliseconds) {
  parts_.idle.Present(true);
  if (parts_.signals.Pending() || parts_.keys.HoldKeysDuringSend()) return true;
  if (stalledMilliseconds >= kLongestStallMs) return true;
  if (stalledMilliseconds < kPatienceMs) return false;
  if (ending_) return true;
  TimeKeeping& time = parts_.time;
  // Ticks are only counted here; charging them is left to TimerTick.
  time.AccumulateTicks();
  return time.MinuteDue() || time.InactivityCheckDue() || time.TimeUsedUp();
}

}  // namespace nimb
