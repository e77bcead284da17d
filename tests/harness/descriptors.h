// What a running process has open, looked at through /proc: the tests of what the door hands
// to the programs it starts.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "harness/wait.h"

namespace nimb::test {

// Each open descriptor of a process and where it leads (/proc/PID/fd).
using Descriptors = std::map<int, std::string>;

Descriptors DescriptorsOf(pid_t pid);
// Where this process's own descriptor leads.
std::string TargetOf(int fd);

// The child of `parent` whose argv[0] is `program`, once it has started; -1 when none came
// before the deadline.
pid_t ChildRunning(pid_t parent, const std::string& program, const Deadline& deadline = Deadline());
// True while the process runs: neither gone nor ended and not yet reaped.
bool Running(pid_t pid);
// True once the process is gone from /proc: it ended and its parent reaped it, so it is no
// zombie.
bool Reaped(pid_t pid);
// Waits until the process has settled into a sleep (state S with its wait channel named), so
// that what the dynamic loader opens for a moment at its start (/etc/ld.so.cache) is closed.
void WaitUntilAsleep(pid_t pid, const Deadline& deadline = Deadline());

}  // namespace nimb::test
