// The installed program (`cmake --install` into a prefix: its bin/zombrel and bin/nimbtool, the
// door directory made by its `nimbtool newdoor`) showing a large main screen to a caller on a
// raw pty, beside `cat FILE > PTY` on a raw pty of its own. Each is started by fork and exec and
// reaped by wait4, whose rusage gives its CPU time (user + system, from the exec to the exit) and
// its peak RSS. For the door that is its whole run: the start, the screen, the reason field
// drawn after it, and the end on the hang-up that follows at once; for cat the file from its
// start to its end. Both lines are read as fast as they come; the door runs first and cat after
// it, run by run, and the figures are medians.
//
//   installed_door --prefix DIR [--size MB] [--runs N] [--art KIND,...] [--sysop pty,none]
//                  [--charset cp437,utf-8]
//       MB (15 unless given) of each art kind (ansi, editor, corpus), for each sysop's terminal
//       (a pty, or none) and caller's character set: one line "cpu KIND CHARSET sysop=SYSOP ..."
//       with both CPU times, the median of the runs' door/cat ratios and their range, and both
//       peak RSS figures. A CP437 caller's cat writes the screen file; a UTF-8 caller's cat
//       writes the bytes the door sent that caller (kept from a first run of the door that is
//       not counted).
//   installed_door --prefix DIR --idle SECONDS [--line pty,socket] [--sysop pty,none]
//       the door at its reason prompt after the installed main screen, on a pty line or on a TCP
//       socket (telnet, the socket handed over as a board hands it): one line "idle LINE
//       sysop=SYSOP ..." with its wake-ups per second (the times it went to sleep, over SECONDS)
//       and its share of a core meanwhile.
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_inputs.h"
#include "bench_process.h"

namespace {

namespace fs = std::filesystem;
using namespace nimb::bench;
using Clock = BenchClock;

constexpr std::size_t kMegabyte = 1 << 20;

struct Installed {
  fs::path zombrel;
  fs::path nimbtool;
  fs::path share;
};

// A board and a door directory made with the installed tools, and the art files the runs show.
struct InstalledSite {
  fs::path root;
  fs::path board;
  fs::path door;
  fs::path MainScreen() const { return door / "ANSIS" / "ZOMBAIN.ANS"; }
};

std::optional<InstalledSite> MakeSite(const Installed& installed) {
  const auto made = MakeBenchSite(installed.nimbtool, "installed", kBoardWithALanguage);
  if (!made) return std::nullopt;
  InstalledSite site{made->root, made->board, made->door};
  fs::remove(site.door);
  if (Run({installed.nimbtool, "newdoor", site.door.string()}) != 0 ||
      Run({installed.nimbtool, "ral", "build", (installed.share / "ENGLISH.TXT").string(),
           (site.board / "ENGLISH.RAL").string()}) != 0) {
    fs::remove_all(site.root);
    return std::nullopt;
  }
  return site;
}

// How one configuration runs the door.
struct DoorSetup {
  bool sysopPty = false;
  std::string charset = "cp437";
  bool socketLine = false;
  std::string endOfScreen;    // the screen's last bytes as the caller receives them
  std::FILE* copy = nullptr;  // keeps what the caller received
  double idleSeconds = 0;     // waits at the prompt this long, counting its wake-ups
};

struct DoorRun {
  Reaped usage;
  double wakeUpsPerSecond = 0;
  double idleShare = 0;
};

// Whether the child has ended; it is left to be reaped.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// The caller's end of a TCP connection on the loopback and the door's end, to hand over.
struct SocketLine {
  int caller = -1;
  int door = -1;
  SocketLine() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (listener >= 0) close(listener);
      return;
    }
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller >= 0 && connect(caller, reinterpret_cast<sockaddr*>(&address), length) == 0) {
      door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    close(listener);
  }
  ~SocketLine() {
    if (caller >= 0) close(caller);
    if (door >= 0) close(door);
  }
  SocketLine(const SocketLine&) = delete;
  SocketLine& operator=(const SocketLine&) = delete;
};

// The door until its reason field is drawn after the screen, then (after the idle wait, when
// asked) the caller hangs up and the door is reaped.
std::optional<DoorRun> RunDoor(const Installed& installed, const InstalledSite& site,
                               const DoorSetup& setup) {
  Pty callerPty;
  std::optional<SocketLine> socketLine;
  if (setup.socketLine) socketLine.emplace();
  std::optional<Pty> sysop;
  if (setup.sysopPty) sysop.emplace();
  std::map<int, int> descriptors;
  if (sysop) descriptors = {{0, sysop->slaveFd}, {1, sysop->slaveFd}, {2, sysop->slaveFd}};
  if (socketLine) descriptors[3] = socketLine->door;
  const std::vector<std::string> env = {
      "PATH=/usr/bin:/bin",
      "TERM=xterm",
      "NIMB_DRIVE_C=" + site.board.string(),
      "NIMB_DOORDIR=" + site.door.string(),
      std::string("NIMB_CONSOLE=") + (sysop ? "auto" : "none"),
      "NIMB_SPEAKER=off",
      "NIMB_CHARSET=" + setup.charset,
      "NIMB_COM1=" + (socketLine ? std::string("fd:3") : callerPty.slave)};
  const pid_t door = ForkExec({installed.zombrel.string()}, env, site.board.string(), descriptors);
  if (door < 0) return std::nullopt;
  int callerFd = callerPty.master;
  if (socketLine) {
    close(socketLine->door);
    socketLine->door = -1;
    callerFd = socketLine->caller;
  }
  std::vector<int> lines = {callerFd};
  if (sysop) lines.push_back(sysop->master);
  StreamTail received(4096, setup.copy);
  bool screenEnded = false;
  const bool shown = ReadUntil(
      lines, received,
      [&] {
        if (!screenEnded && received.Holds(setup.endOfScreen)) {
          screenEnded = true;
          received.KeepFromEnd(setup.endOfScreen.size());
        }
        return screenEnded && received.Holds(kReasonFieldDrawn);
      },
      Clock::now() + std::chrono::minutes(2));
  DoorRun run;
  if (shown && setup.idleSeconds > 0) {
    Drain(lines, 1.0);  // the door settles at the prompt
    const auto sleepsBefore = Sleeps(door);
    const auto cpuBefore = CpuSeconds(door);
    const auto start = Clock::now();
    Drain(lines, setup.idleSeconds);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto sleepsAfter = Sleeps(door);
    const auto cpuAfter = CpuSeconds(door);
    if (sleepsBefore && sleepsAfter) {
      run.wakeUpsPerSecond = static_cast<double>(*sleepsAfter - *sleepsBefore) / seconds;
    }
    if (cpuBefore && cpuAfter) run.idleShare = (*cpuAfter - *cpuBefore) / seconds;
  }
  // The caller hangs up: the door ends as on a lost carrier, its local screen read meanwhile.
  if (socketLine) {
    close(socketLine->caller);
    socketLine->caller = -1;
  } else {
    callerPty.HangUp();
  }
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!HasEnded(door) && Clock::now() < deadline) {
    if (sysop) {
      Drain({sysop->master}, 0.05);
    } else {
      poll(nullptr, 0, 20);
    }
  }
  if (!HasEnded(door)) kill(door, SIGKILL);
  run.usage = Reap(door);
  if (!shown) return std::nullopt;
  return run;
}

// `cat FILE > PTY`: cat with the file on its input and a raw pty's slave on its output, the
// master read until the whole file has come.
std::optional<Reaped> RunCat(const fs::path& file) {
  Pty line;
  const int input = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (line.slaveFd < 0 || input < 0) {
    if (input >= 0) close(input);
    return std::nullopt;
  }
  const pid_t cat =
      ForkExec({"/bin/cat"}, {"PATH=/usr/bin:/bin"}, {}, {{0, input}, {1, line.slaveFd}});
  close(input);
  if (cat < 0) return std::nullopt;
  StreamTail received(16);
  const auto size = static_cast<std::size_t>(fs::file_size(file));
  const bool whole = ReadUntil(
      {line.master}, received, [&] { return received.Count() >= size; },
      Clock::now() + std::chrono::minutes(2));
  const Reaped usage = Reap(cat);
  if (!whole) return std::nullopt;
  return usage;
}

struct Options {
  fs::path prefix;
  double megabytes = 15;
  int runs = 7;
  std::vector<std::string> arts = kArtKinds;
  std::vector<std::string> sysops = {"pty", "none"};
  std::vector<std::string> charsets = {"cp437", "utf-8"};
  std::vector<std::string> lines = {"pty", "socket"};
  double idleSeconds = 0;
};

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--prefix" && hasValue) {
      options.prefix = argv[++i];
    } else if (arg == "--size" && hasValue) {
      options.megabytes = std::atof(argv[++i]);
    } else if (arg == "--runs" && hasValue) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--art" && hasValue) {
      options.arts = Split(argv[++i]);
    } else if (arg == "--sysop" && hasValue) {
      options.sysops = Split(argv[++i]);
    } else if (arg == "--charset" && hasValue) {
      options.charsets = Split(argv[++i]);
    } else if (arg == "--line" && hasValue) {
      options.lines = Split(argv[++i]);
    } else if (arg == "--idle" && hasValue) {
      options.idleSeconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "installed_door: unknown argument %s\n", argv[i]);
      return false;
    }
  }
  if (options.prefix.empty()) {
    std::fprintf(stderr, "installed_door: --prefix DIR (where cmake --install put it) is needed\n");
    return false;
  }
  return true;
}

// The bench's own pages that a fork copies into the child before its exec, which the child's
// peak RSS then counts: anonymous memory only (a file's pages are not copied).
double OwnAnonymousMegabytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("RssAnon:", 0) == 0) return std::atof(line.c_str() + 8) / 1024.0;
  }
  return 0;
}

// The door and cat on one art kind, one sysop's terminal and one character set.
bool CompareWithCat(const Installed& installed, const InstalledSite& site, const fs::path& art,
                    const std::string& kind, const std::string& sysop, const std::string& charset,
                    int runs) {
  DoorSetup setup;
  setup.sysopPty = sysop == "pty";
  setup.charset = charset;
  setup.endOfScreen = std::string(kEndOfScreen);
  // What cat writes: the screen file for a CP437 caller, what the door sent for a UTF-8 one.
  fs::path catFile = art;
  const fs::path sent = site.root / "sent.bin";
  {
    std::FILE* copy = charset == "cp437" ? nullptr : std::fopen(sent.c_str(), "wbe");
    setup.copy = copy;
    const auto first = RunDoor(installed, site, setup);
    if (copy) std::fclose(copy);
    setup.copy = nullptr;
    if (!first) return false;
    if (charset != "cp437") catFile = sent;
  }
  std::vector<double> door, user, system, cat, ratio, doorPeak, catPeak;
  for (int run = 0; run < runs; ++run) {
    const auto d = RunDoor(installed, site, setup);
    const auto c = RunCat(catFile);
    if (!d || !c) return false;
    door.push_back(d->usage.Cpu());
    user.push_back(d->usage.user);
    system.push_back(d->usage.system);
    cat.push_back(c->Cpu());
    ratio.push_back(d->usage.Cpu() / std::max(c->Cpu(), 1e-6));
    doorPeak.push_back(d->usage.peakMegabytes);
    catPeak.push_back(c->peakMegabytes);
  }
  std::printf(
      "cpu %s %s sysop=%s door %.4f s (user %.4f, system %.4f) cat %.4f s of %.1f MB door/cat "
      "%.2fx (from %.2fx to %.2fx) peak rss door %.2f MB cat %.2f MB\n",
      kind.c_str(), charset.c_str(), sysop.c_str(), Median(door), Median(user), Median(system),
      Median(cat), static_cast<double>(fs::file_size(catFile)) / kMegabyte, Median(ratio),
      *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()),
      Median(doorPeak), Median(catPeak));
  std::fflush(stdout);
  return true;
}

bool MeasureIdle(const Installed& installed, const InstalledSite& site, const Options& options) {
  const std::string screen = Slurp(site.MainScreen());
  const std::string shown = screen.substr(0, screen.find('\x1A'));
  for (const std::string& line : options.lines) {
    for (const std::string& sysop : options.sysops) {
      DoorSetup setup;
      setup.sysopPty = sysop == "pty";
      setup.socketLine = line == "socket";
      setup.endOfScreen = shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 32));
      setup.idleSeconds = options.idleSeconds;
      const auto run = RunDoor(installed, site, setup);
      if (!run) return false;
      std::printf("idle %s sysop=%s %.2f wake-ups per second over %.0f s, %.4f %% of a core\n",
                  line.c_str(), sysop.c_str(), run->wakeUpsPerSecond, options.idleSeconds,
                  100.0 * run->idleShare);
      std::fflush(stdout);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) return 2;
  signal(SIGPIPE, SIG_IGN);
  // Large blocks go back to the system when freed, so the bench stays small at every fork.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const Installed installed{options.prefix / "bin" / "zombrel", options.prefix / "bin" / "nimbtool",
                            options.prefix / "share" / "zombrel"};
  const auto site = MakeSite(installed);
  if (!site) {
    std::fprintf(stderr, "installed_door: no door could be made with %s\n",
                 installed.nimbtool.c_str());
    return 1;
  }
  bool done = true;
  if (options.idleSeconds > 0) {
    done = MeasureIdle(installed, *site, options);
  } else {
    const auto size = static_cast<std::size_t>(options.megabytes * kMegabyte);
    for (const std::string& kind : options.arts) {
      const fs::path art = site->root / (kind + ".ans");
      {
        std::string text = ArtOfKind(kind, size, CORPUS_DIR);
        if (text.empty()) {
          std::printf("cpu %s: no such art (the corpus is read from %s)\n", kind.c_str(),
                      CORPUS_DIR);
          continue;
        }
        text += kEndOfScreen;
        std::printf("art %s\n", DescribeDensity(kind, DensityOf(text)).c_str());
        Spit(art, text);
      }
      fs::copy_file(art, site->MainScreen(), fs::copy_options::overwrite_existing);
      std::printf("(the bench's own anonymous memory at a fork: %.2f MB)\n",
                  OwnAnonymousMegabytes());
      for (const std::string& sysop : options.sysops) {
        for (const std::string& charset : options.charsets) {
          if (!CompareWithCat(installed, *site, art, kind, sysop, charset, options.runs)) {
            std::fprintf(stderr,
                         "installed_door: the %s screen did not reach the caller (is it beyond "
                         "what the door reads of a screen file?)\n",
                         kind.c_str());
            fs::remove_all(site->root);
            return 1;
          }
        }
      }
      fs::remove(art);
    }
  }
  fs::remove_all(site->root);
  return done ? 0 : 1;
}
