// A built program run as the board runs it: in a directory, with a clean environment, its
// output captured, optionally with a termination signal sent at a chosen moment. A child still
// running when its object goes (an assertion failed, say) is killed and reaped.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/wait.h"

namespace nimb::test {

struct ProcessResult {
  bool exited = false;    // false when a signal ended it
  int code = -1;          // the exit code, or the signal that ended it
  bool timedOut = false;  // still running at the deadline, so killed
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string directory;
  std::map<std::string, std::string> env;  // added to a clean PATH/HOME environment
  // A signal sent right after the start; the program starts with it blocked, so it arrives
  // pending, and is sent again after `signalDelayMicroseconds` when that is set.
  std::optional<int> signal;
  std::optional<int> signalDelayMicroseconds;
  // Descriptors for the program's standard input and output (a caller on stdio), in place of
  // /dev/null and the captured output.
  int standardInput = -1;
  int standardOutput = -1;
  // A descriptor for the program's stderr (a caller's socket on 0, 1 and 2, as inetd gives),
  // in place of the captured error output.
  int standardError = -1;
};

class ChildProcess {
 public:
  // Starts argv[0] (a path) with the descriptors this process has open without close-on-exec.
  ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends a signal while the program runs; nothing once it has ended.
  void Signal(int signal);
  // The program's process id, for a look at it in /proc while it runs.
  pid_t Pid() const { return pid_; }
  // True once the program has ended (and its output is collected).
  bool Ended();
  // Waits for the end; a program still running at the deadline is killed.
  ProcessResult Wait(const Deadline& deadline = Deadline());

 private:
  void Collect();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  ProcessResult result_;
  std::thread collector_;
};

// Runs a program to its end (or the deadline).
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {},
                         const Deadline& deadline = Deadline());

}  // namespace nimb::test
