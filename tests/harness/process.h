// Runs a built program as the board would: in a directory, with an environment, capturing what
// it writes, optionally with a termination signal sent at a chosen moment.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nimb::test {

struct ProcessResult {
  bool exited = false;  // false when a signal killed it
  int code = -1;        // exit code, or the signal that killed it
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
  // Runs beside the program (a caller on its line, say), given its process id and a flag that
  // turns true once the program has ended.
  std::function<void(int pid, const std::atomic<bool>& ended)> alongside;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace nimb::test
