// Virtual time for tests: waits advance the clock at once, so a four-minute timeout runs in
// microseconds. Ticks follow the same formula as the real clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/clock.h"

namespace nimb {

class SimClock final : public Clock {
 public:
  // Starts on the given date at the given time of day.
  explicit SimClock(DateTime start = DefaultStart());

  std::uint32_t Ticks() override;
  DateTime Now() override;
  std::uint64_t Milliseconds() override { return elapsed_; }
  // A delay runs every event it passes; an idle wait ends at the first event (input may have
  // come), or at once while input waits. All look at the conditions first. The simulated
  // keyboard has no descriptor: its keys come with the events.
  void Delay(std::uint32_t milliseconds) override { Wait(milliseconds, false, false); }
  void Idle(std::uint32_t milliseconds) override { Wait(milliseconds, true, true); }
  void IdleOn(int /*fd*/, std::uint32_t milliseconds) override { Wait(milliseconds, true, false); }

  void Advance(std::uint64_t milliseconds) { elapsed_ += milliseconds; }
  std::uint64_t ElapsedMilliseconds() const { return elapsed_; }

  // The script of a test: an action at a moment of virtual time (ms since the start), or the
  // first time a condition holds at a wait (a text on a screen, say).
  void At(std::uint64_t milliseconds, std::function<void()> action) {
    timed_.emplace(milliseconds, std::move(action));
  }
  void When(std::function<bool()> condition, std::function<void()> action) {
    conditions_.push_back({std::move(condition), std::move(action)});
  }
  // Counts the waits, so a test can tell the door did not spin.
  std::uint64_t Waits() const { return waits_; }

  // An idle wait ends at once while `waiting` says input has arrived, as poll() does for a
  // descriptor that is readable (the simulated line's bytes on the wire). `owner` names the
  // source, for Forget.
  void WakeOnInput(const void* owner, std::function<bool()> waiting) {
    inputs_.list.push_back({owner, std::move(waiting)});
  }
  void ForgetInput(const void* owner);

  static DateTime DefaultStart();

 private:
  struct Condition {
    std::function<bool()> holds;
    std::function<void()> action;
  };
  struct Input {
    const void* owner;
    std::function<bool()> waiting;
  };
  // The inputs stay with the clock they were given to: a test that assigns a clock of another
  // date to the platform's keeps its line watched.
  struct Inputs {
    std::vector<Input> list;
    Inputs() = default;
    Inputs(const Inputs&) {}
    Inputs& operator=(const Inputs&) { return *this; }
  };
  void Wait(std::uint64_t milliseconds, bool endAtEvent, bool endAtInput);
  bool RunConditions();
  bool InputWaiting() const;

  DateTime start_;
  std::uint64_t elapsed_ = 0;
  std::uint64_t waits_ = 0;
  std::multimap<std::uint64_t, std::function<void()>> timed_;
  std::vector<Condition> conditions_;
  Inputs inputs_;
};

}  // namespace nimb
