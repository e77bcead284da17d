// A second user for the tests of who may connect to whom: a child process that runs as uid and
// gid 65534 (nobody). Only root can become another user; elsewhere the tests that need one skip.
#pragma once

#include <sys/types.h>

#include <functional>

namespace nimb::test {

inline constexpr uid_t kOtherUser = 65534;

// Whether this process may start a child as the other user.
bool CanBecomeOtherUser();

// A child process that runs `body` as the other user and exits with what it returns (100 when
// it could not become that user). Waited for, and killed if still running, when it goes.
class OtherUserProcess {
 public:
  explicit OtherUserProcess(const std::function<int()>& body);
  ~OtherUserProcess();
  OtherUserProcess(const OtherUserProcess&) = delete;
  OtherUserProcess& operator=(const OtherUserProcess&) = delete;

  // The child's exit code, -1 when a signal ended it or it did not end within the patience.
  int Wait();

 private:
  pid_t pid_ = -1;
  int code_ = -1;
};

}  // namespace nimb::test
