/*
 * Forks a child that drops root for the other user before running the test's body, and keeps its
 * pid until either Wait or the destructor reaps it.
 */
#include "harness/other_user.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/wait.h"

namespace nimb::test {

bool CanBecomeOtherUser() {
  return geteuid() == 0;
}

OtherUserProcess::OtherUserProcess(const std::function<int()>& body) {
  pid_ = fork();
  if (pid_ != 0) return;
  // Groups and gid go first: after setuid the child no longer has the right to change them.
  if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(100);
  _exit(body());
}

OtherUserProcess::~OtherUserProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

int OtherUserProcess::Wait() {
  if (pid_ <= 0) return code_;
  // A pidfd says when the child ends, so the wait has a deadline without polling.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd ended{pidfd, POLLIN, 0};
    poll(&ended, 1, Deadline().MillisecondsLeft());
    close(pidfd);
  }
  int status = 0;
  // A child still running keeps its pid here, so the destructor can kill it.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return -1;
  pid_ = -1;
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return code_;
}

}  // namespace nimb::test
