// Writing the benchmarks' boards, starting the built or installed programs, being their caller's
// line (a raw pty) and reading what the kernel counts of them: the CPU time they have run, their
// peak resident set, the times they went to sleep.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// wait4's struct rusage.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimb::bench {

// `bytes` as the whole of the file at `path`.
inline void Spit(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `argv` started with `env` in `directory`, its standard input and output on /dev/null (or on
// `streams`, a terminal of the sysop's) and, when given, `lineFd` as its descriptor 3 (the
// caller's line of a DOOR32.SYS board).
inline pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env,
                   const std::string& directory = {}, int lineFd = -1, int streams = -1) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams, 0);
    posix_spawn_file_actions_adddup2(&actions, streams, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (lineFd >= 0) posix_spawn_file_actions_adddup2(&actions, lineFd, 3);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// A pty in raw mode, 80 x 25: the master for us, the slave's name for the other side. We hold
// the slave open too, so the master reads no hang-up before the other side has opened it.
struct Pty {
  int master = -1;
  int slaveFd = -1;
  std::string slave;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = ptsname(master);
    slaveFd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (slaveFd >= 0 && tcgetattr(slaveFd, &mode) == 0) {
      cfmakeraw(&mode);
      tcsetattr(slaveFd, TCSANOW, &mode);
      winsize size{};
      size.ws_col = 80;
      size.ws_row = 25;
      ioctl(slaveFd, TIOCSWINSZ, &size);
    }
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slaveFd >= 0) close(slaveFd);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // Our side hangs up: the other side sees its line gone.
  void HangUp() {
    if (master >= 0) close(master);
    master = -1;
  }
};

// `argv` run to its end: its exit code, or -1.
inline int Run(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, {"PATH=/usr/bin:/bin"});
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `strings` as exec takes an argument or environment list: their C strings, then a null.
inline std::vector<char*> CStrings(const std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (const auto& string : strings) list.push_back(const_cast<char*>(string.c_str()));
  list.push_back(nullptr);
  return list;
}

// `argv` started by fork and exec with `env` in `directory`: descriptor `to` of the program is
// the caller's `from` for each pair of `descriptors` (taken in the order of `to`, so a `from`
// below 3 must not be clobbered by an earlier `to`); the rest of 0-2 are /dev/null. The child
// does only what is safe after a fork; -1 when the fork fails (a failed exec exits 127).
inline pid_t ForkExec(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& directory, const std::map<int, int>& descriptors) {
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> envp = CStrings(env);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int to = 0; to < 3; ++to) {
      if (descriptors.count(to) == 0) dup2(null, to);
    }
    for (const auto& [to, from] : descriptors) {
      if (from == to) {
        fcntl(to, F_SETFD, 0);
      } else {
        dup2(from, to);
      }
    }
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (null >= 0) close(null);
  return pid;
}

// What the kernel accounted of a child that ended (wait4): CPU time from its exec to its exit,
// its peak resident set (which counts the pages a fork copied into it before its exec: start it
// from a small process), and how it ended.
struct Reaped {
  double user = 0;
  double system = 0;
  double peakMegabytes = 0;
  int status = 0;
  double Cpu() const { return user + system; }
};

inline Reaped Reap(pid_t pid) {
  Reaped reaped;
  rusage usage{};
  if (wait4(pid, &reaped.status, 0, &usage) != pid) return reaped;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  reaped.user = seconds(usage.ru_utime);
  reaped.system = seconds(usage.ru_stime);
  reaped.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return reaped;
}

// Reads a stream as it comes, keeping only its count and its last bytes (and, when given a
// file, a copy of the whole).
class StreamTail {
 public:
  explicit StreamTail(std::size_t keep, std::FILE* copy = nullptr) : keep_(keep), copy_(copy) {}
  void Add(const char* bytes, std::size_t n) {
    count_ += n;
    if (copy_) std::fwrite(bytes, 1, n, copy_);
    tail_.append(bytes, n);
    if (tail_.size() > 2 * keep_) tail_.erase(0, tail_.size() - keep_);
  }
  bool Holds(std::string_view text) const { return tail_.find(text) != std::string::npos; }
  // Forgets all but the last n bytes seen.
  void KeepFromEnd(std::size_t n) {
    if (tail_.size() > n) tail_.erase(0, tail_.size() - n);
  }
  std::size_t Count() const { return count_; }

 private:
  std::size_t keep_;
  std::FILE* copy_;
  std::size_t count_ = 0;
  std::string tail_;
};

using BenchClock = std::chrono::steady_clock;

// Reads every descriptor given (pty masters, sockets) until `done` holds or the deadline
// passes; the first is watched.
template <typename Done>
bool ReadUntil(const std::vector<int>& masters, StreamTail& watched, Done&& done,
               BenchClock::time_point deadline) {
  char buffer[65536];
  while (!done()) {
    if (BenchClock::now() > deadline) return false;
    std::vector<pollfd> fds;
    for (int fd : masters) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0 && i == 0) watched.Add(buffer, static_cast<std::size_t>(n));
      if (n <= 0 && i == 0 && (fds[i].revents & POLLHUP)) return done();
    }
  }
  return true;
}

// Reads the descriptors for `seconds`, throwing the bytes away.
inline void Drain(const std::vector<int>& masters, double seconds) {
  StreamTail ignored(16);
  const auto until = BenchClock::now() + std::chrono::duration_cast<BenchClock::duration>(
                                             std::chrono::duration<double>(seconds));
  ReadUntil(
      masters, ignored, [&] { return BenchClock::now() >= until; },
      until + std::chrono::seconds(1));
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A bench's board and door, in a folder of their own under /tmp that the bench removes.
struct BenchSite {
  std::filesystem::path root;
  std::filesystem::path board;  // made by nimbtool from the board's JSON
  std::filesystem::path door;   // an empty folder, for the bench to fill
};

// The end of the reason field as the door draws it after the main screen (share's DIE_ZOMB.CFG:
// 56 fill characters "."), the cursor then moved back to its start.
inline constexpr std::string_view kReasonFieldDrawn = ".\x1B[56D";
// What the benches end a main screen of their art with, the same in CP437 and UTF-8.
inline constexpr std::string_view kEndOfScreen = "\x1B[0m[the end of the screen]";

// A RemoteAccess board for nimbtool whose caller reads language 1 (a .RAL the bench builds).
inline const std::string kBoardWithALanguage = R"({"config": {"SystemPath": "C:\\",
    "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Bench Caller", "BaudRate": 38400, "Attribute1": 8,
                 "LanguageNumber": 1},
    "dorinfo": {"ComPort": 1}})";

// A RemoteAccess board for nimbtool with the bench's caller on node 1 and in USERON.BBS.
inline const std::string kBoardWithTheCallerOnline =
    R"({"config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Bench Caller", "BaudRate": 38400, "Attribute1": 8},
    "dorinfo": {"ComPort": 1}, "useron": [{"OnName": "Bench Caller", "OnLine": 1}]})";

// `nimbtool mkboard` from `boardJson`; nullopt (and nothing left behind) when it fails.
inline std::optional<BenchSite> MakeBenchSite(const std::string& nimbtool, const std::string& bench,
                                              const std::string& boardJson) {
  std::string pattern = "/tmp/zombrel-" + bench + "-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return std::nullopt;
  const std::filesystem::path root = pattern;
  BenchSite site{root, root / "board", root / "door"};
  std::filesystem::create_directories(site.door);
  Spit(root / "board.json", boardJson);
  if (Run({nimbtool, "mkboard", site.board.string(), "--from", (root / "board.json").string()}) !=
      0) {
    std::filesystem::remove_all(root);
    return std::nullopt;
  }
  return site;
}

// Seconds the process has run on a CPU (the scheduler's own count, in nanoseconds).
inline std::optional<double> CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  if (!(in >> nanoseconds)) return std::nullopt;
  return nanoseconds / 1e9;
}

// The times the running program and its threads went to sleep of their own (the sum of their
// voluntary context switches): each is a wait that something ended, a wake-up.
inline std::optional<long> Sleeps(pid_t pid) {
  std::error_code error;
  long sleeps = 0;
  bool any = false;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        sleeps += std::atol(line.c_str() + 24);
        any = true;
      }
    }
  }
  if (!any) return std::nullopt;
  return sleeps;
}

// The peak resident set of the running program (VmHWM), in MB. The rusage of a child counts
// the parent's pages it shared before its exec, so it is read here instead.
inline std::optional<double> PeakMegabytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return std::nullopt;
}

}  // namespace nimb::bench
