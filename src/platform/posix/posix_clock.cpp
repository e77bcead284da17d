/*
 * Serves elapsed time, wall-clock dates and waits. Ticks adds the steady clock's run since
 * construction to the time of day taken then, while Now asks the system afresh at each call. The
 * idle waits are polls that input can cut short; Idle uses the list that WatchDescriptor and
 * ForgetDescriptor keep.
 */
#include "platform/posix/posix_clock.h"

#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

namespace nimb {

namespace {

std::uint64_t LocalMillisecondsOfDay() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  // 13:05:07.250 gives ((13 * 60 + 5) * 60 + 7) * 1000 + 250 = 47107250.
  return ((static_cast<std::uint64_t>(local.tm_hour) * 60 +
           static_cast<std::uint64_t>(local.tm_min)) *
              60 +
          static_cast<std::uint64_t>(local.tm_sec)) *
             1000 +
         static_cast<std::uint64_t>(now.tv_usec / 1000);
}

}  // namespace

PosixClock::PosixClock()
    : startMillisecondsOfDay_(LocalMillisecondsOfDay()), start_(std::chrono::steady_clock::now()) {}

std::uint32_t PosixClock::Ticks() {
  // The sum runs on past midnight: a door started at 23:59:59 passes 86400000 a second later, and
  // the conversion is handed that larger number.
  return TicksFromMilliseconds(startMillisecondsOfDay_ + Milliseconds());
}

std::uint64_t PosixClock::Milliseconds() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  return static_cast<std::uint64_t>(elapsed.count());
}

DateTime PosixClock::Now() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  DateTime result;
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.weekday = local.tm_wday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  // A leap second may be reported as 60; it is held at 59 so that callers see an ordinary time.
  result.second = std::min(local.tm_sec, 59);
  result.hundredths = static_cast<int>(now.tv_usec / 10000);
  return result;
}

void PosixClock::Delay(std::uint32_t milliseconds) {
  // A signal ends the delay early; the door acts on it at once.
  timespec wait{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // The remainder keeps the nanoseconds below one second, as nanosleep demands: 1500 ms becomes 1
  // s and 500000000 ns.
  nanosleep(&wait, nullptr);
}

void PosixClock::Idle(std::uint32_t milliseconds) {
  std::vector<pollfd> fds;
  fds.reserve(watched_.size());
  for (int fd : watched_) fds.push_back(pollfd{fd, POLLIN, 0});
  // With nothing watched this is a plain sleep. Input left unread ends the next wait at once,
  // since poll reports it again.
  poll(fds.data(), fds.size(), static_cast<int>(milliseconds));
}

void PosixClock::IdleOn(int fd, std::uint32_t milliseconds) {
  if (fd < 0) {
    Delay(milliseconds);
    return;
  }
  pollfd watched{fd, POLLIN, 0};
  poll(&watched, 1, static_cast<int>(milliseconds));
}

void PosixClock::WatchDescriptor(int fd) {
  if (fd >= 0 && std::find(watched_.begin(), watched_.end(), fd) == watched_.end()) {
    watched_.push_back(fd);
  }
}

void PosixClock::ForgetDescriptor(int fd) {
  // To be called before a watched descriptor is closed: poll answers at once for a closed number,
  // and Idle would no longer wait.
  watched_.erase(std::remove(watched_.begin(), watched_.end(), fd), watched_.end());
}

}  // namespace nimb
