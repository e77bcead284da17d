// Writing the benchmarks' boards, starting the built programs and reading what the kernel counts of
// them: the CPU time they have run and their peak resident set.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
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

// A bench's board and door, in a folder of their own under /tmp that the bench removes.
struct BenchSite {
  std::filesystem::path root;
  std::filesystem::path board;  // made by nimbtool from the board's JSON
  std::filesystem::path door;   // an empty folder, for the bench to fill
};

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
