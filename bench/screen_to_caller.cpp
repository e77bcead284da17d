// The real program showing its main screen to a caller on a pty, timed from outside, beside
// `cat FILE` writing the same screen to a pty of its own (the floor: the pty's own work). The
// built zombrel runs on a board made by nimbtool, with a language file built from share's
// listing and the door's files from share/; its main screen is share's ZOMBAIN.ANS or MB of one
// of the benches' art kinds (the bench's generated ANSI unless --art says which). A pty may
// stand for the sysop's terminal (80 x 25), read as fast as the caller's line.
//
//   screen_to_caller [--screen installed|MB] [--art ansi|editor|corpus] [--sysop pty|none]
//                    [--runs N] [--count-calls]
//   screen_to_caller --idle SECONDS [--screen ...] [--sysop ...] [--runs N] [--idle-calls]
//
// Prints, for the door and for cat: the time from the start to the whole screen on the caller's
// line (for the door: with the reason field drawn after it), the CPU time of the whole run and
// the door's peak RSS, medians of the runs. --count-calls runs the door once more under
// `strace -f -c` and prints its system calls. --idle lets the door wait at the reason prompt
// that long after the screen and prints its share of a core meanwhile; --idle-calls attaches
// strace for one more such wait and prints the waits and system calls per second.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_inputs.h"
#include "bench_process.h"

extern char** environ;

namespace {

using nimb::bench::CpuSeconds;
using nimb::bench::PeakMegabytes;
using nimb::bench::Pty;
using nimb::bench::Spit;

// Reading the lines as they come, and what the kernel accounted of a child that ended.
using nimb::bench::Drain;
using nimb::bench::Median;
using nimb::bench::ReadUntil;
using nimb::bench::Reap;
using nimb::bench::Reaped;
using nimb::bench::StreamTail;

namespace fs = std::filesystem;
using Clock = nimb::bench::BenchClock;

constexpr const char* kStrace = "/usr/bin/strace";
// The calls a process makes to wait for something; with a timeout of 0 they only look.
const std::set<std::string> kWaitCalls = {"poll",      "ppoll",          "select",
                                          "pselect6",  "epoll_wait",     "epoll_pwait",
                                          "nanosleep", "clock_nanosleep"};

struct Spawned {
  pid_t pid = -1;
  Clock::time_point start;
};

// Starts `argv` with its standard streams on `streams` (-1: /dev/null) in `directory`.
Spawned Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              int streams, const std::string& directory = {}) {
  std::vector<char*> args = nimb::bench::CStrings(argv);
  std::vector<char*> envp = nimb::bench::CStrings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) {
    if (streams >= 0) {
      posix_spawn_file_actions_adddup2(&actions, streams, fd);
    } else {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  Spawned spawned;
  spawned.start = Clock::now();
  if (posix_spawn(&spawned.pid, args[0], &actions, nullptr, args.data(),
                  env.empty() ? environ : envp.data()) != 0) {
    spawned.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

struct Site {
  fs::path root;
  fs::path board;
  fs::path door;
  std::string screen;  // the main screen's text as the caller receives it
};

std::optional<Site> MakeSite(const std::string& which, const std::string& art) {
  const auto made =
      nimb::bench::MakeBenchSite(NIMBTOOL_BINARY, "screen", nimb::bench::kBoardWithALanguage);
  if (!made) return std::nullopt;
  Site site{made->root, made->board, made->door, {}};
  fs::copy(fs::path(SOURCE_ROOT) / "share", site.door, fs::copy_options::recursive);
  if (nimb::bench::Run({NIMBTOOL_BINARY, "ral", "build", (site.door / "ENGLISH.TXT").string(),
                        (site.board / "ENGLISH.RAL").string()}) != 0) {
    fs::remove_all(site.root);
    return std::nullopt;
  }
  const fs::path mainScreen = site.door / "ANSIS" / "ZOMBAIN.ANS";
  if (which == "installed") {
    site.screen = nimb::bench::Slurp(mainScreen);
    if (auto eof = site.screen.find('\x1A'); eof != std::string::npos) site.screen.resize(eof);
  } else {
    const auto size = static_cast<std::size_t>(std::atof(which.c_str()) * (1 << 20));
    site.screen = nimb::bench::ArtOfKind(art, size, CORPUS_DIR);
    if (site.screen.empty()) {
      std::fprintf(stderr, "screen_to_caller: no %s art (the corpus is read from %s)\n",
                   art.c_str(), CORPUS_DIR);
      fs::remove_all(site.root);
      return std::nullopt;
    }
    site.screen += nimb::bench::kEndOfScreen;
    Spit(mainScreen, site.screen);
  }
  return site;
}

// What a process did while strace followed it: its system calls, and those that waited.
struct Trace {
  long calls = 0;
  long waits = 0;
};

// Whether a traced call waited: a sleep always, a poll or select with a timeout other than 0.
bool Waited(const std::string& name, const std::string& line) {
  if (kWaitCalls.count(name) == 0) return false;
  if (name == "nanosleep" || name == "clock_nanosleep") return true;
  std::size_t end = line.find(" <unfinished");
  // The arguments close before the result, which strace pads: "poll(...)    = 0".
  if (end == std::string::npos) {
    const std::size_t result = line.rfind(" = ");
    end = result == std::string::npos ? result : line.rfind(')', result);
  }
  if (end == std::string::npos) return true;
  const std::size_t comma = line.rfind(", ", end);
  if (comma == std::string::npos) return true;
  const std::string timeout = line.substr(comma + 2, end - comma - 2);
  return timeout != "0" && timeout.find("tv_sec=0, tv_nsec=0") == std::string::npos &&
         timeout != "tv_nsec=0}";
}

// strace's log of calls, one a line ("PID name(arguments) = result"; a call that blocked is
// split into its start and its "resumed" end, counted once).
Trace ReadTrace(const fs::path& path) {
  Trace trace;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.find("resumed>") != std::string::npos || line.find("+++") != std::string::npos ||
        line.find("---") != std::string::npos) {
      continue;
    }
    const std::size_t open = line.find('(');
    if (open == std::string::npos) continue;
    std::size_t start = line.rfind(' ', open);
    start = start == std::string::npos ? 0 : start + 1;
    ++trace.calls;
    if (Waited(line.substr(start, open - start), line)) ++trace.waits;
  }
  return trace;
}

// strace -c's table: the calls of each system call.
std::map<std::string, long> ReadCallTable(const fs::path& path) {
  std::map<std::string, long> calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5 || words[0].find('.') == std::string::npos) continue;
    calls[words.back()] = std::atol(words[3].c_str());
  }
  return calls;
}

long Total(const std::map<std::string, long>& calls) {
  const auto total = calls.find("total");
  return total == calls.end() ? 0 : total->second;
}

struct Run {
  double firstScreenMs = 0;
  Reaped cpu;
  double peakMegabytes = 0;
  std::optional<double> idleShare;
  std::optional<Trace> idleCalls;
  double idleSeconds = 0;
};

struct Setup {
  bool sysopPty = false;
  // How long the screen may take to come.
  std::chrono::seconds patience{120};
  double idleSeconds = 0;
  bool countIdleCalls = false;
  std::string strace;  // the door runs under strace -f -c -o this file
};

std::optional<Run> RunDoor(const Site& site, const Setup& setup) {
  Pty caller;
  std::optional<Pty> sysop;
  if (setup.sysopPty) sysop.emplace();
  const int streams = sysop ? sysop->slaveFd : -1;
  std::vector<std::string> argv;
  if (!setup.strace.empty()) argv = {kStrace, "-f", "-c", "-o", setup.strace};
  argv.push_back(ZOMBREL_BINARY);
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                        "TERM=xterm",
                                        "NIMB_DRIVE_C=" + site.board.string(),
                                        "NIMB_DOORDIR=" + site.door.string(),
                                        std::string("NIMB_CONSOLE=") + (sysop ? "auto" : "none"),
                                        "NIMB_SPEAKER=off",
                                        "NIMB_COM1=" + caller.slave};
  const Spawned door = Spawn(argv, env, streams, site.board.string());
  if (door.pid < 0) return std::nullopt;
  std::vector<int> masters = {caller.master};
  if (sysop) masters.push_back(sysop->master);
  // The whole screen has come when its last bytes have, and then the reason field: its fill,
  // and the cursor back at its start.
  StreamTail received(4096);
  const std::string tail =
      site.screen.substr(site.screen.size() - std::min<std::size_t>(site.screen.size(), 32));
  bool screenEnded = false;
  const bool shown = ReadUntil(
      masters, received,
      [&] {
        if (!screenEnded && received.Holds(tail)) {
          screenEnded = true;
          received.KeepFromEnd(tail.size());
        }
        return screenEnded && received.Holds(nimb::bench::kReasonFieldDrawn);
      },
      Clock::now() + setup.patience);
  Run run;
  run.firstScreenMs = std::chrono::duration<double, std::milli>(Clock::now() - door.start).count();
  if (shown && setup.idleSeconds > 0) {
    // The door settles at the reason prompt, then waits there.
    Drain(masters, 0.5);
    const auto before = CpuSeconds(door.pid);
    const auto wallBefore = Clock::now();
    Drain(masters, setup.idleSeconds);
    const auto after = CpuSeconds(door.pid);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    if (before && after) run.idleShare = (*after - *before) / wall;
    if (setup.countIdleCalls) {
      const fs::path table = site.root / "idle-calls.txt";
      const Spawned tracer = Spawn(
          {kStrace, "-f", "-qq", "-o", table.string(), "-p", std::to_string(door.pid)}, {}, -1);
      Drain(masters, 0.3);  // strace attaches
      const auto traced = Clock::now();
      Drain(masters, setup.idleSeconds);
      run.idleSeconds = std::chrono::duration<double>(Clock::now() - traced).count();
      kill(tracer.pid, SIGINT);
      Reap(tracer.pid);
      run.idleCalls = ReadTrace(table);
    }
  }
  run.peakMegabytes = PeakMegabytes(door.pid).value_or(0);
  // The caller hangs up: the door ends as on a lost carrier.
  caller.HangUp();
  if (sysop) Drain({sysop->master}, 0.2);
  run.cpu = Reap(door.pid);
  if (!shown) return std::nullopt;
  return run;
}

// cat writing the screen to a raw pty, read as the door's caller is read.
std::optional<Run> RunCat(const Site& site) {
  const fs::path file = site.root / "screen.bin";
  if (!fs::exists(file)) Spit(file, site.screen);
  Pty line;
  const int input = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (line.slaveFd < 0 || input < 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, line.slaveFd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* args[] = {"/bin/cat", nullptr};
  const auto start = Clock::now();
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, args[0], &actions, nullptr, const_cast<char**>(args), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input);
  if (failed != 0) return std::nullopt;
  StreamTail received(64);
  const std::size_t size = site.screen.size();
  ReadUntil(
      {line.master}, received, [&] { return received.Count() >= size; },
      Clock::now() + std::chrono::seconds(120));
  Run run;
  run.firstScreenMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  run.cpu = Reap(pid);
  return run;
}

struct Options {
  std::string screen = "installed";
  std::string art = "ansi";
  bool sysopPty = true;
  int runs = 5;
  double idleSeconds = 0;
  bool countCalls = false;
  bool idleCalls = false;
};

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--screen" && hasValue) {
      options.screen = argv[++i];
    } else if (arg == "--art" && hasValue) {
      options.art = argv[++i];
    } else if (arg == "--sysop" && hasValue) {
      options.sysopPty = std::string_view(argv[++i]) == "pty";
    } else if (arg == "--runs" && hasValue) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--idle" && hasValue) {
      options.idleSeconds = std::atof(argv[++i]);
    } else if (arg == "--count-calls") {
      options.countCalls = true;
    } else if (arg == "--idle-calls") {
      options.idleCalls = true;
    } else {
      std::fprintf(stderr, "screen_to_caller: unknown argument %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) return 2;
  signal(SIGPIPE, SIG_IGN);
  const auto site = MakeSite(options.screen, options.art);
  if (!site) {
    std::fprintf(stderr, "screen_to_caller: the board could not be made\n");
    return 1;
  }
  const double kilobytes = static_cast<double>(site->screen.size()) / 1024.0;
  const bool canTrace = access(kStrace, X_OK) == 0;
  std::vector<double> doorMs, doorCpu, doorUser, doorSystem, doorPeak, catMs, catCpu, ratioMs,
      ratioCpu, idleShare;
  std::optional<Trace> idleCalls;
  double idleSeconds = 0;
  for (int run = 0; run < options.runs; ++run) {
    Setup setup;
    setup.sysopPty = options.sysopPty;
    setup.idleSeconds = options.idleSeconds;
    setup.countIdleCalls = options.idleCalls && canTrace && run == 0;
    const auto door = RunDoor(*site, setup);
    const auto cat = RunCat(*site);
    if (!door || !cat) {
      std::fprintf(stderr, "screen_to_caller: the screen did not reach the caller\n");
      fs::remove_all(site->root);
      return 1;
    }
    doorMs.push_back(door->firstScreenMs);
    doorCpu.push_back(door->cpu.Cpu());
    doorUser.push_back(door->cpu.user);
    doorSystem.push_back(door->cpu.system);
    doorPeak.push_back(door->peakMegabytes);
    catMs.push_back(cat->firstScreenMs);
    catCpu.push_back(cat->cpu.Cpu());
    ratioMs.push_back(door->firstScreenMs / cat->firstScreenMs);
    ratioCpu.push_back(door->cpu.Cpu() / std::max(cat->cpu.Cpu(), 1e-6));
    if (door->idleShare) idleShare.push_back(*door->idleShare);
    if (door->idleCalls) {
      idleCalls = door->idleCalls;
      idleSeconds = door->idleSeconds;
    }
  }
  std::printf("screen %.0f KB%s, sysop's terminal %s, %d runs, medians:\n", kilobytes,
              options.screen == "installed" ? "" : (" of " + options.art + " art").c_str(),
              options.sysopPty ? "a pty" : "none", options.runs);
  if (options.screen != "installed") {
    std::printf(
        "  %s\n",
        nimb::bench::DescribeDensity(options.art, nimb::bench::DensityOf(site->screen)).c_str());
  }
  std::printf("  first screen: door %.2f ms, cat %.2f ms, door/cat %.2fx\n", Median(doorMs),
              Median(catMs), Median(ratioMs));
  // Waiting at the prompt, the door's CPU time is no figure of the screen.
  if (options.idleSeconds <= 0) {
    std::printf(
        "  cpu: door %.4f s (user %.4f, system %.4f), cat %.4f s, door/cat %.2fx (from %.2fx "
        "to %.2fx)\n",
        Median(doorCpu), Median(doorUser), Median(doorSystem), Median(catCpu), Median(ratioCpu),
        *std::min_element(ratioCpu.begin(), ratioCpu.end()),
        *std::max_element(ratioCpu.begin(), ratioCpu.end()));
  }
  std::printf("  peak rss: door %.2f MB\n", Median(doorPeak));
  if (!idleShare.empty()) {
    std::printf("  idle at the prompt: %.4f %% of a core\n", 100.0 * Median(idleShare));
  }
  if (idleCalls) {
    std::printf("  idle at the prompt: %.1f waits per second, %.1f system calls per second\n",
                static_cast<double>(idleCalls->waits) / idleSeconds,
                static_cast<double>(idleCalls->calls) / idleSeconds);
  }
  if (options.countCalls && canTrace) {
    const fs::path table = site->root / "calls.txt";
    Setup traced;
    traced.sysopPty = options.sysopPty;
    traced.strace = table.string();
    traced.patience = std::chrono::minutes(20);  // strace slows every call
    if (RunDoor(*site, traced)) {
      const long calls = Total(ReadCallTable(table));
      std::printf("  system calls: %ld for the whole run, %.2f per KB of screen\n", calls,
                  static_cast<double>(calls) / kilobytes);
    }
  }
  fs::remove_all(site->root);
  return 0;
}
