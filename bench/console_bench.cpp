// What the attachable console costs during a page: the built zombrel with the door's own frames
// from share/, no terminal of its own, the caller on a pty, and 0 or more clients attached to
// its console socket, each reading everything. For each count of clients it prints the CPU the
// door used from the reason to the emergency question (the whole animation) as a share of one
// core, and per client the screen updates received in that time, their bytes, and the bytes per
// animation frame.
//
//   console_bench [delay-ms [clients ...]]      (default: 90, clients 0 1 3)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "platform/console_wire.h"

namespace {

using namespace nimb::bench;

namespace fs = std::filesystem;
namespace wire = nimb::console_wire;
using Clock = std::chrono::steady_clock;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One attached client: everything the door sends is read and counted.
struct Watcher {
  int fd = -1;
  wire::MessageReader reader;
  bool counting = false;
  long updates = 0;
  long bytes = 0;

  bool Connect(const std::string& path) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    const std::string hello = wire::EncodeHello();
    return write(fd, hello.data(), hello.size()) == static_cast<ssize_t>(hello.size());
  }
  void Take() {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    while (auto message = reader.Next()) {
      const bool frame =
          message->type == wire::Type::Changes || message->type == wire::Type::Screen;
      if (counting && frame) {
        ++updates;
        bytes += static_cast<long>(wire::kHeaderBytes + message->payload.size());
      }
    }
  }
};

struct Measurement {
  double seconds = 0;
  double cpuShare = 0;
  std::vector<Watcher> watchers;
};

std::string Config(int delay) {
  // share/DIE_ZOMB.CFG with the frame delay (its sixth line) set.
  std::istringstream lines(Slurp(fs::path(SOURCE_ROOT) / "share" / "DIE_ZOMB.CFG"));
  std::string config;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    if (++number == 6) line = std::to_string(delay) + "  frame delay\r";
    config += line + "\n";
  }
  return config;
}

std::optional<Measurement> MeasurePage(int delay, int clients) {
  const auto site = MakeBenchSite(NIMBTOOL_BINARY, "console", kBoardWithTheCallerOnline);
  if (!site) return std::nullopt;
  const fs::path& root = site->root;
  const fs::path& board = site->board;
  const fs::path& door = site->door;
  fs::copy(fs::path(SOURCE_ROOT) / "share", door, fs::copy_options::recursive);
  Spit(door / "DIE_ZOMB.CFG", Config(delay));
  Spit(board / "PAGESTAT.RA", "3\r\n");

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  grantpt(master);
  unlockpt(master);
  const pid_t pid = Spawn(
      {ZOMBREL_BINARY},
      {"PATH=/usr/bin:/bin", "NIMB_DRIVE_C=" + board.string(), "NIMB_DOORDIR=" + door.string(),
       "NIMB_CONSOLE=none", "NIMB_SPEAKER=off", std::string("NIMB_COM1=") + ptsname(master),
       "NIMB_CONSOLE_SOCKET=" + (root / "console" / "node*N.sock").string()},
      board.string());

  Measurement m;
  m.watchers.resize(static_cast<std::size_t>(clients));
  std::string received;
  std::optional<Clock::time_point> start;
  std::optional<Clock::time_point> end;
  std::optional<double> cpuAtStart;
  std::optional<double> cpuAtEnd;
  bool attached = false;
  auto lastByte = Clock::now();
  const auto deadline = Clock::now() + std::chrono::minutes(3);
  char buffer[8192];
  while (Clock::now() < deadline && !end) {
    std::vector<pollfd> ready = {{master, POLLIN, 0}};
    for (const Watcher& watcher : m.watchers) ready.push_back({watcher.fd, POLLIN, 0});
    if (poll(ready.data(), ready.size(), 5) > 0) {
      if (ready[0].revents & POLLIN) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        lastByte = Clock::now();
      }
      for (std::size_t i = 0; i < m.watchers.size(); ++i) {
        if (ready[i + 1].revents & POLLIN) m.watchers[i].Take();
      }
    }
    const bool atReason = received.find("rEASON fOR cHAT") != std::string::npos &&
                          Clock::now() - lastByte > std::chrono::milliseconds(300);
    if (!attached && atReason) {
      for (Watcher& watcher : m.watchers) {
        if (!watcher.Connect((root / "console" / "node1.sock").string())) return std::nullopt;
      }
      attached = true;
    } else if (attached && !start && Clock::now() - lastByte > std::chrono::milliseconds(300)) {
      // The clients have had their first screen: from now on the animation is counted.
      for (Watcher& watcher : m.watchers) watcher.counting = true;
      start = Clock::now();
      cpuAtStart = CpuSeconds(pid);
      if (write(master, "bench\r", 6) != 6) return std::nullopt;
    }
    if (start && received.find("Page anyway, with the emergency password?") != std::string::npos) {
      end = Clock::now();
      cpuAtEnd = CpuSeconds(pid);
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  for (const Watcher& watcher : m.watchers) close(watcher.fd);
  fs::remove_all(root);
  if (!start || !end || !cpuAtStart || !cpuAtEnd) return std::nullopt;
  m.seconds = std::chrono::duration<double>(*end - *start).count();
  m.cpuShare = (*cpuAtEnd - *cpuAtStart) / m.seconds;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const int delay = argc > 1 ? std::atoi(argv[1]) : 90;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {0, 1, 3};
  std::printf("the attachable console during a page (share/ANSIS, FrameDelayMs %d):\n", delay);
  for (const int clients : counts) {
    const auto m = MeasurePage(delay, clients);
    if (!m) {
      std::printf("  %d clients: the page did not run to its end\n", clients);
      return 1;
    }
    std::printf("  %d clients: %.2f s, door CPU %.2f %% of one core", clients, m->seconds,
                100.0 * m->cpuShare);
    // A frame lasts FrameDelayMs and a little drawing: the page's length gives the count.
    const double frames = m->seconds * 1000.0 / delay;
    for (const Watcher& watcher : m->watchers) {
      std::printf("; %ld updates (%.0f bytes each), %.0f bytes per frame of about %.0f",
                  watcher.updates,
                  watcher.updates
                      ? static_cast<double>(watcher.bytes) / static_cast<double>(watcher.updates)
                      : 0.0,
                  static_cast<double>(watcher.bytes) / frames, frames);
    }
    std::printf("\n");
  }
  return 0;
}
