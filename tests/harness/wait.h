// Waiting in tests of real programs: for a condition, until a deadline that only a run gone
// wrong reaches. Nothing here waits a fixed time for things to settle.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace nimb::test {

// Long enough for a loaded machine under the sanitizers: a passing run never comes near it.
inline constexpr std::chrono::milliseconds kPatience{20000};

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Deadline(std::chrono::milliseconds within = kPatience) : end_(Clock::now() + within) {}

  bool Passed() const { return Clock::now() >= end_; }
  Clock::time_point When() const { return end_; }
  // What is left, as poll() takes it: 0 once the deadline has passed.
  int MillisecondsLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }

 private:
  Clock::time_point end_;
};

// For what gives no event to wait on (a tmux pane, a file another program writes): looks at
// `condition` every few milliseconds until it holds (true) or the deadline passes (false).
template <typename Condition>
bool Eventually(Condition condition, const Deadline& deadline = Deadline()) {
  for (;;) {
    if (condition()) return true;
    if (deadline.Passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace nimb::test
