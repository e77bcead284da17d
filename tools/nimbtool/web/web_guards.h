// What keeps one browser from costing the board or the other browsers: failed tokens counted
// per address, keys paced (held back, never dropped, up to a bound), and a bounded queue of
// what waits to be sent to a browser.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_wire.h"

namespace nimbtool::web {

using Clock = std::chrono::steady_clock;

// Failed tokens per address: after kFailures within kWindow an address is refused without a
// look at what it sends until the window has passed. One log line per burst.
class FailureLimiter {
 public:
  static constexpr int kFailures = 5;
  static constexpr std::chrono::seconds kWindow{60};
  // Addresses remembered at most; the oldest burst is forgotten first.
  static constexpr std::size_t kAddresses = 4096;

  // The address may present a token now.
  bool Allowed(const std::string& address, Clock::time_point now);
  // A wrong token from the address; true when this starts a burst, which is logged.
  bool Failed(const std::string& address, Clock::time_point now);
  std::size_t Remembered() const { return bursts_.size(); }

 private:
  struct Burst {
    Clock::time_point start;
    int failures = 0;
  };
  void Forget(Clock::time_point now);

  std::map<std::string, Burst> bursts_;
};

// A browser's keys at most kPerSecond (kBurst at once); those beyond wait their turn. A browser
// with more than kMaxHeld waiting is flooding.
class KeyPacer {
 public:
  static constexpr double kPerSecond = 60;
  static constexpr double kBurst = 60;
  static constexpr std::size_t kMaxHeld = 1024;

  explicit KeyPacer(Clock::time_point now) : refilled_(now) {}
  // False (nothing taken) when the keys would be more than kMaxHeld waiting.
  bool Add(const std::vector<nimb::console_wire::Key>& keys);
  // The keys that may go now.
  std::vector<nimb::console_wire::Key> Release(Clock::time_point now);
  // When the next key may go; nullopt when none waits.
  std::optional<Clock::time_point> NextRelease() const;
  std::size_t Held() const { return held_.size(); }

 private:
  void Refill(Clock::time_point now);

  std::deque<nimb::console_wire::Key> held_;
  double allowance_ = kBurst;
  Clock::time_point refilled_;
};

// What waits to go to one browser, bounded: a browser that falls further behind is dropped.
class SendQueue {
 public:
  static constexpr std::size_t kLimitBytes = 1024 * 1024;

  // False once the bound is passed: the browser is to go.
  bool Push(std::string message);
  bool Empty() const { return messages_.empty(); }
  const std::string& Front() const { return messages_.front(); }
  void Pop();
  std::size_t Bytes() const { return bytes_; }

 private:
  std::deque<std::string> messages_;
  std::size_t bytes_ = 0;
};

}  // namespace nimbtool::web
