/*
 * Looks at processes through /proc: their open descriptors, children, state and whether they are
 * asleep. The waiting functions poll through Eventually until a condition holds or the deadline
 * passes, and the rest answer for the moment of the call.
 */
#include "harness/descriptors.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace nimb::test {

namespace fs = std::filesystem;

namespace {

// The fields of /proc/PID/stat after the program's name: its state and its parent.
bool StateAndParent(const fs::path& process, std::string& state, pid_t& parent) {
  std::ifstream stat(process / "stat");
  std::string line;
  std::getline(stat, line);
  // The name stands in parentheses and may itself hold spaces or parentheses, so the last one ends
  // it: "42 (a) b) S 7" leaves " S 7", state S and parent 7.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  return static_cast<bool>(fields >> state >> parent);
}

// Arguments in cmdline are separated by NUL bytes, so reading to the first gives argv[0]; it is
// empty when the file cannot be read.
std::string FirstArgument(const fs::path& process) {
  std::ifstream cmdline(process / "cmdline");
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  return argv0;
}

}  // namespace

Descriptors DescriptorsOf(pid_t pid) {
  Descriptors found;
  std::error_code error;
  // With the error code given, a process that is gone yields an empty map instead of an exception.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    found[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry.path(), error);
  }
  return found;
}

std::string TargetOf(int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// Matches `program` against the child's whole argv[0], so a path and a bare name differ. Answers
// -1 when no direct child matches by the deadline.
pid_t ChildRunning(pid_t parent, const std::string& program, const Deadline& deadline) {
  pid_t found = -1;
  Eventually(
      [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
          const std::string name = entry.path().filename().string();
          // Only the all-digit names in /proc are processes.
          if (name.find_first_not_of("0123456789") != std::string::npos) continue;
          std::string state;
          pid_t itsParent = 0;
          if (!StateAndParent(entry.path(), state, itsParent) || itsParent != parent) continue;
          if (FirstArgument(entry.path()) != program) continue;
          found = std::stoi(name);
          return true;
        }
        return false;
      },
      deadline);
  return found;
}

// A zombie (state Z) has ended but keeps its /proc entry, so it counts as not running.
bool Running(pid_t pid) {
  std::string state;
  pid_t parent = 0;
  return StateAndParent("/proc/" + std::to_string(pid), state, parent) && state != "Z";
}

// The entry disappears only once the parent has waited for the process, so a zombie is not yet
// reaped.
bool Reaped(pid_t pid) {
  std::error_code error;
  return !fs::exists("/proc/" + std::to_string(pid), error) && !error;
}

void WaitUntilAsleep(pid_t pid, const Deadline& deadline) {
  const fs::path process = "/proc/" + std::to_string(pid);
  Eventually(
      [&] {
        std::string state;
        pid_t parent = 0;
        std::ifstream wchan(process / "wchan");
        std::string channel;
        std::getline(wchan, channel);
        // State S alone is not enough: wchan must also name a kernel function the process is
        // blocked in, and "0" means none is given.
        return StateAndParent(process, state, parent) && state == "S" && !channel.empty() &&
               channel != "0";
      },
      deadline);
}

}  // namespace nimb::test
