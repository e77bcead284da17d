// What the web console costs and how fast it answers: the built zombrel with the door's own
// frames from share/, the caller on a pty, and `nimbtool web` for the board with WebSocket
// clients in place of browsers (each viewing the node, reading everything).
//
//   - During a page: the door's CPU (and nimbtool web's) from the reason to the emergency
//     question as a share of one core, with no browser and with three, and per browser the
//     screen messages received and their bytes per animation frame.
//   - A key from a browser to the caller: at the reason prompt and in the chat, 50 keys each,
//     each from its WebSocket message to its echo on the caller's line; the median and the
//     99th percentile. During the page the Answer key acts at the door's next look.
//
//   web_console_bench [delay-ms]      (default: 90)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "harness/web_client.h"

namespace {

using namespace nimb::bench;
using nimb::test::WebClient;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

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

// The door on node 1 with its caller on a pty, and nimbtool web for it.
struct Rig {
  std::optional<BenchSite> site;
  int master = -1;
  pid_t door = -1;
  pid_t web = -1;
  int port = 0;
  std::string cookie;
  std::string received;  // what the caller's line carried

  bool Start(int delay, bool withWeb) {
    site = MakeBenchSite(NIMBTOOL_BINARY, "web", kBoardWithTheCallerOnline);
    if (!site) return false;
    fs::copy(fs::path(SOURCE_ROOT) / "share", site->door, fs::copy_options::recursive);
    Spit(site->door / "DIE_ZOMB.CFG", Config(delay));
    Spit(site->board / "PAGESTAT.RA", "3\r\n");
    fs::create_directories(site->root / "console");
    fs::permissions(site->root / "console", fs::perms::owner_all);
    const std::string pattern = (site->root / "console" / "node*N.sock").string();
    if (withWeb) {
      port = nimb::test::FreePort();
      const std::string tokens = (site->root / "web.tokens").string();
      if (Run({NIMBTOOL_BINARY, "web", "--new-token", "--token-file", tokens}) != 0) return false;
      std::ifstream in(tokens);
      std::string line;
      std::getline(in, line);
      cookie = "nimb_web=" + line.substr(line.find(' ') + 1);
      web = Spawn({NIMBTOOL_BINARY, "web", "--socket", pattern, "--port", std::to_string(port),
                   "--token-file", tokens},
                  {"PATH=/usr/bin:/bin", "HOME=" + site->root.string()}, site->root.string());
    }
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    door = Spawn({ZOMBREL_BINARY},
                 {"PATH=/usr/bin:/bin", "NIMB_DRIVE_C=" + site->board.string(),
                  "NIMB_DOORDIR=" + site->door.string(), "NIMB_CONSOLE=none", "NIMB_SPEAKER=off",
                  std::string("NIMB_COM1=") + ptsname(master), "NIMB_CONSOLE_SOCKET=" + pattern},
                 site->board.string());
    return true;
  }

  // Reads the caller's line for at most `wait`; true when something came.
  bool ReadCaller(std::chrono::milliseconds wait) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[16384];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // Reads until `text` has come since `from`, or the deadline; true when it came.
  bool WaitFor(const std::string& text, std::size_t from, Clock::time_point deadline) {
    while (received.find(text, from) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      ReadCaller(5ms);
    }
    return true;
  }
  // Reads until the line has been quiet for `quiet`.
  void Settle(std::chrono::milliseconds quiet) {
    while (ReadCaller(quiet)) {
    }
  }

  std::unique_ptr<WebClient> Browser() {
    auto client = std::make_unique<WebClient>(port);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    if (client->Upgrade(host, "http://" + host, cookie).status != 101) return nullptr;
    client->SendText(R"({"t":"view","node":1})");
    return client;
  }

  ~Rig() {
    for (const pid_t pid : {door, web}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
    if (master >= 0) close(master);
    if (site) fs::remove_all(site->root);
  }
};

// A browser's screen messages, counted while `counting`.
struct Watcher {
  std::unique_ptr<WebClient> client;
  bool counting = false;
  long messages = 0;
  long bytes = 0;
  void Take() {
    while (auto text = client->ReadText(0ms)) {
      if (counting && text->find("\"t\":\"screen\"") != std::string::npos) {
        ++messages;
        bytes += static_cast<long>(text->size());
      }
    }
  }
};

struct PageFigures {
  double seconds = 0;
  double doorShare = 0;
  double webShare = 0;
  std::vector<Watcher> watchers;
};

std::optional<PageFigures> MeasurePage(int delay, int browsers) {
  Rig rig;
  if (!rig.Start(delay, browsers > 0)) return std::nullopt;
  const auto deadline = Clock::now() + 3min;
  if (!rig.WaitFor("rEASON fOR cHAT", 0, deadline)) return std::nullopt;
  rig.Settle(300ms);
  PageFigures figures;
  for (int i = 0; i < browsers; ++i) {
    Watcher watcher;
    // The server may not hold the door's console yet: the first try can come too soon.
    for (int tries = 0; tries < 50 && !watcher.client; ++tries) {
      watcher.client = rig.Browser();
      if (!watcher.client) std::this_thread::sleep_for(100ms);
    }
    if (!watcher.client) return std::nullopt;
    figures.watchers.push_back(std::move(watcher));
  }
  std::this_thread::sleep_for(1s);
  for (Watcher& watcher : figures.watchers) {
    watcher.Take();
    watcher.counting = true;
  }
  const auto start = Clock::now();
  const auto doorAtStart = CpuSeconds(rig.door);
  const auto webAtStart = rig.web > 0 ? CpuSeconds(rig.web) : std::optional<double>(0);
  const std::size_t from = rig.received.size();
  if (write(rig.master, "bench\r", 6) != 6) return std::nullopt;
  while (rig.received.find("Page anyway, with the emergency password?", from) ==
         std::string::npos) {
    if (Clock::now() >= deadline) return std::nullopt;
    std::vector<pollfd> ready = {{rig.master, POLLIN, 0}};
    for (const Watcher& watcher : figures.watchers) {
      ready.push_back({watcher.client->Descriptor(), POLLIN, 0});
    }
    poll(ready.data(), ready.size(), 5);
    if (ready[0].revents & POLLIN) rig.ReadCaller(0ms);
    for (Watcher& watcher : figures.watchers) watcher.Take();
  }
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto doorAtEnd = CpuSeconds(rig.door);
  const auto webAtEnd = rig.web > 0 ? CpuSeconds(rig.web) : std::optional<double>(0);
  if (!doorAtStart || !doorAtEnd || !webAtStart || !webAtEnd) return std::nullopt;
  figures.doorShare = (*doorAtEnd - *doorAtStart) / figures.seconds;
  figures.webShare = (*webAtEnd - *webAtStart) / figures.seconds;
  return figures;
}

struct Latencies {
  double median = 0;
  double p99 = 0;
};

Latencies Summarize(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto at = [&ms](double share) {
    return ms[std::min(ms.size() - 1,
                       static_cast<std::size_t>(share * static_cast<double>(ms.size() - 1) + 0.5))];
  };
  return {at(0.5), at(0.99)};
}

// 50 keys from the browser, each timed from its message to its echo on the caller's line.
std::optional<Latencies> TimeKeys(Rig& rig, WebClient& browser, Clock::time_point deadline) {
  std::vector<double> ms;
  for (int i = 0; i < 50; ++i) {
    const std::string key(1, static_cast<char>('a' + i % 26));
    rig.Settle(20ms);
    const std::size_t from = rig.received.size();
    const auto sent = Clock::now();
    browser.SendText(R"({"t":"keys","node":1,"keys":[")" + key + R"("]})");
    if (!rig.WaitFor(key, from, deadline)) return std::nullopt;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    while (browser.ReadText(0ms)) {
    }
  }
  return Summarize(ms);
}

bool MeasureKeys(int delay) {
  Rig rig;
  if (!rig.Start(delay, true)) return false;
  const auto deadline = Clock::now() + 3min;
  if (!rig.WaitFor("rEASON fOR cHAT", 0, deadline)) return false;
  rig.Settle(300ms);
  std::unique_ptr<WebClient> browser;
  for (int tries = 0; tries < 50 && !browser; ++tries) {
    browser = rig.Browser();
    if (!browser) std::this_thread::sleep_for(100ms);
  }
  if (!browser) return false;
  std::this_thread::sleep_for(1s);
  const auto prompt = TimeKeys(rig, *browser, deadline);
  if (!prompt) return false;
  std::printf("  a key at the reason prompt: median %.2f ms, 99th percentile %.2f ms\n",
              prompt->median, prompt->p99);

  // The reason, the page, and C from the browser: the chat opens at the door's next look.
  if (write(rig.master, "\r", 1) != 1) return false;
  if (!rig.WaitFor("\x1B[", rig.received.size(), deadline)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * delay));
  rig.Settle(10ms);
  const auto answered = Clock::now();
  const std::size_t before = rig.received.size();
  browser->SendText(R"({"t":"keys","node":1,"keys":["C"]})");
  while (rig.received.size() == before) {
    if (Clock::now() >= deadline) return false;
    rig.ReadCaller(1ms);
  }
  std::printf("  Answer during the page to the chat's first screen: %.1f ms (at the next look)\n",
              std::chrono::duration<double, std::milli>(Clock::now() - answered).count());
  rig.Settle(500ms);
  const auto chat = TimeKeys(rig, *browser, deadline);
  if (!chat) return false;
  std::printf("  a key in the chat: median %.2f ms, 99th percentile %.2f ms\n", chat->median,
              chat->p99);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int delay = argc > 1 ? std::atoi(argv[1]) : 90;
  std::printf("the web console during a page (share/ANSIS, FrameDelayMs %d):\n", delay);
  for (const int browsers : {0, 3}) {
    const auto figures = MeasurePage(delay, browsers);
    if (!figures) {
      std::printf("  %d browsers: the page did not run to its end\n", browsers);
      return 1;
    }
    const double frames = figures->seconds * 1000.0 / delay;
    std::printf("  %d browsers: %.2f s, door CPU %.2f %%, nimbtool web CPU %.2f %% of one core\n",
                browsers, figures->seconds, 100.0 * figures->doorShare, 100.0 * figures->webShare);
    for (const Watcher& watcher : figures->watchers) {
      std::printf("    a browser: %ld screen messages, %.0f bytes per frame of about %.0f\n",
                  watcher.messages, static_cast<double>(watcher.bytes) / frames, frames);
    }
  }
  std::printf("a key from the browser to the caller (50 keys each):\n");
  if (!MeasureKeys(delay)) {
    std::printf("  the keys did not reach the caller\n");
    return 1;
  }
  return 0;
}
