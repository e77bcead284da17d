/*
 * Bounds what one browser can cost: wrong tokens are counted per address in a fixed window, keys
 * spend an allowance that refills with time, and queued messages are counted in bytes. The first
 * two take the time as an argument and run no timer, so old bursts and new allowance are worked
 * out when a method is called.
 */
#include "web/web_guards.h"

#include <algorithm>

namespace nimbtool::web {

bool FailureLimiter::Allowed(const std::string& address, Clock::time_point now) {
  const auto found = bursts_.find(address);
  if (found == bursts_.end()) return true;
  // An expired burst is dropped on the next question about its address.
  if (now - found->second.start >= kWindow) {
    bursts_.erase(found);
    return true;
  }
  return found->second.failures < kFailures;
}

bool FailureLimiter::Failed(const std::string& address, Clock::time_point now) {
  auto found = bursts_.find(address);
  if (found != bursts_.end() && now - found->second.start >= kWindow) {
    bursts_.erase(found);
    found = bursts_.end();
  }
  if (found != bursts_.end()) {
    // The start stays as it was, so further failures do not lengthen the window. The fifth failure
    // makes Allowed answer false.
    ++found->second.failures;
    return false;
  }
  // Making room before the insertion keeps the map at kAddresses entries or fewer.
  if (bursts_.size() >= kAddresses) Forget(now);
  bursts_[address] = Burst{now, 1};
  return true;
}

void FailureLimiter::Forget(Clock::time_point now) {
  std::erase_if(bursts_, [now](const auto& entry) { return now - entry.second.start >= kWindow; });
  while (bursts_.size() >= kAddresses) {
    const auto oldest = std::min_element(bursts_.begin(), bursts_.end(), [](auto& a, auto& b) {
      return a.second.start < b.second.start;
    });
    bursts_.erase(oldest);
  }
}

bool KeyPacer::Add(const std::vector<nimb::console_wire::Key>& keys) {
  if (held_.size() + keys.size() > kMaxHeld) return false;
  held_.insert(held_.end(), keys.begin(), keys.end());
  return true;
}

void KeyPacer::Refill(Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - refilled_).count();
  if (seconds <= 0) return;
  // An empty allowance holds 30 keys after half a second and stops growing at 60, however long the
  // browser is quiet.
  allowance_ = std::min(kBurst, allowance_ + seconds * kPerSecond);
  refilled_ = now;
}

std::vector<nimb::console_wire::Key> KeyPacer::Release(Clock::time_point now) {
  Refill(now);
  std::vector<nimb::console_wire::Key> keys;
  while (!held_.empty() && allowance_ >= 1) {
    keys.push_back(held_.front());
    held_.pop_front();
    allowance_ -= 1;
  }
  return keys;
}

std::optional<Clock::time_point> KeyPacer::NextRelease() const {
  if (held_.empty()) return std::nullopt;
  // Counted from the last refill: with 0.4 left, 0.6 is missing, and the key may go 10 ms after
  // `refilled_`.
  const double missing = std::max(0.0, 1 - allowance_);
  return refilled_ + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(missing / kPerSecond));
}

bool SendQueue::Push(std::string message) {
  bytes_ += message.size();
  messages_.push_back(std::move(message));
  // The message is queued even when the answer is false.
  return bytes_ <= kLimitBytes;
}

void SendQueue::Pop() {
  // The queue must not be empty, and the size has to be taken before the message is destroyed.
  bytes_ -= messages_.front().size();
  messages_.pop_front();
}

}  // namespace nimbtool::web
