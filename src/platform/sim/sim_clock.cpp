/*
 * Moves virtual time forward and runs a test's script on the way. A wait first tries the
 * conditions, then works through the timed events in order of their moment, setting the clock
 * before each action. Ticks and calendar time both come from the start date plus the elapsed
 * milliseconds, so they agree.
 */
#include "platform/sim/sim_clock.h"

#include <algorithm>
#include <ctime>

namespace nimb {

namespace {

std::uint64_t MillisecondsOfDay(const DateTime& t) {
  return ((static_cast<std::uint64_t>(t.hour) * 60 + static_cast<std::uint64_t>(t.minute)) * 60 +
          static_cast<std::uint64_t>(t.second)) *
             1000 +
         static_cast<std::uint64_t>(t.hundredths) * 10;
}

}  // namespace

DateTime SimClock::DefaultStart() {
  DateTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 21;
  t.hour = 14;
  t.minute = 5;
  t.second = 9;
  return t;
}

SimClock::SimClock(DateTime start) : start_(start) {}

bool SimClock::RunConditions() {
  bool ran = false;
  for (std::size_t i = 0; i < conditions_.size();) {
    if (conditions_[i].holds()) {
      // Taken out before it runs, so the action fires once and may add conditions itself. The
      // index stays because the next condition has slid into this place.
      auto action = std::move(conditions_[i].action);
      conditions_.erase(conditions_.begin() + static_cast<std::ptrdiff_t>(i));
      action();
      ran = true;
    } else {
      ++i;
    }
  }
  return ran;
}

void SimClock::ForgetInput(const void* owner) {
  std::vector<Input>& list = inputs_.list;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [owner](const Input& input) { return input.owner == owner; }),
             list.end());
}

bool SimClock::InputWaiting() const {
  return std::any_of(inputs_.list.begin(), inputs_.list.end(),
                     [](const Input& input) { return input.waiting(); });
}

void SimClock::Wait(std::uint64_t milliseconds, bool endAtEvent, bool endAtInput) {
  ++waits_;
  if (RunConditions() && endAtEvent) return;
  if (endAtInput && InputWaiting()) return;
  const std::uint64_t target = elapsed_ + milliseconds;
  while (!timed_.empty() && timed_.begin()->first <= target) {
    auto event = timed_.begin();
    // An event set for a moment already past must not turn time back: with 500 ms elapsed, one set
    // for 100 runs at 500.
    elapsed_ = std::max(elapsed_, event->first);
    auto action = std::move(event->second);
    timed_.erase(event);
    action();
    if (endAtEvent) return;
  }
  elapsed_ = target;
}

std::uint32_t SimClock::Ticks() {
  return TicksFromMilliseconds(MillisecondsOfDay(start_) + elapsed_);
}

DateTime SimClock::Now() {
  const std::uint64_t total = MillisecondsOfDay(start_) + elapsed_;
  tm date{};
  date.tm_year = start_.year - 1900;
  date.tm_mon = start_.month - 1;
  // Ten hours after 14:05:09 on the 21st, total is 86709000 ms: one whole day, so the 22nd, and
  // 309000 ms left over, which is 00:05:09.
  date.tm_mday = start_.day + static_cast<int>(total / 86400000u);
  date.tm_hour = 12;
  timegm(&date);  // normalises the day and fills in the weekday
  const std::uint64_t ofDay = total % 86400000u;
  DateTime now;
  now.year = date.tm_year + 1900;
  now.month = date.tm_mon + 1;
  now.day = date.tm_mday;
  now.weekday = date.tm_wday;
  now.hour = static_cast<int>(ofDay / 3600000u);
  now.minute = static_cast<int>(ofDay / 60000u % 60);
  now.second = static_cast<int>(ofDay / 1000u % 60);
  now.hundredths = static_cast<int>(ofDay / 10u % 100);
  return now;
}

}  // namespace nimb
