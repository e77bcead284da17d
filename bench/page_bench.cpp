// A whole page on the real clock: the built zombrel on a board made by nimbtool, the caller on a
// pty reading everything the door sends, without and with a pty for the sysop's terminal (read
// as fast). For each frame delay it prints the animation's length (first stored frame to
// NOTHERE) against frames x FrameDelayMs, the CPU the door used meanwhile as a share of one
// core, and the bytes the caller received per frame. The goal: within 1 % of frames x delay.
// Then, for each delay, ALT-H typed on the sysop's terminal halfway through a frame's wait: the
// time from the key to the door's end (goal: 10 ms).
//
//   page_bench [delay-ms ...]      (default: 10 50 90)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "harness/page_frames.h"

namespace {

using nimb::bench::CpuSeconds;
using nimb::bench::MakeBenchSite;
using nimb::bench::Pty;
using nimb::bench::Spawn;
using nimb::bench::Spit;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The delay goes in as the sixth line, so Config(50) has "50" there. Everything else is the same
// in each run, so two delays differ in nothing but their pace.
std::string Config(int delay) {
  return "10\r\n20\r\n14\r\n30\r\n22\r\n" + std::to_string(delay) +
         "\r\n800\r\n8\r\n\xFA\r\nN\r\nN\r\n";
}

// frames counts the stored frames plus those of the one final set that was shown. cpuShare is a
// fraction of one core, so 0.02 is printed as 2.00 %. storedSeconds stays 0 if no final set's
// first marker was noticed.
struct Measurement {
  int finalSet = 0;
  int frames = 0;
  double seconds = 0;
  double storedSeconds = 0;
  double cpuShare = 0;
  double storedBytesPerFrame = 0;
  double finalBytesPerFrame = 0;
};

// The built door paging on a bench board with frames of `delay` ms: the caller on a pty, and a
// pty for the sysop's terminal when asked for. Whatever is left of it goes with the object.
struct PageDoor {
  std::optional<nimb::bench::BenchSite> site;
  Pty caller;
  std::optional<Pty> sysop;
  pid_t pid = -1;

  PageDoor() = default;
  PageDoor(const PageDoor&) = delete;
  PageDoor& operator=(const PageDoor&) = delete;
  ~PageDoor() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (site) fs::remove_all(site->root);
  }
  // The door's end, once it has ended.
  void Ended() { pid = -1; }
};

std::unique_ptr<PageDoor> StartPage(int delay, bool sysopTerminal) {
  auto page = std::make_unique<PageDoor>();
  page->site = MakeBenchSite(NIMBTOOL_BINARY, "page",
                             R"({"config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Bench Caller", "BaudRate": 38400, "Attribute1": 8},
    "dorinfo": {"ComPort": 1}})");
  if (!page->site) return nullptr;
  const fs::path& board = page->site->board;
  const fs::path& door = page->site->door;
  fs::create_directories(door / "ANSIS");
  Spit(board / "PAGESTAT.RA", "3\r\n");
  Spit(door / "DIE_ZOMB.CFG", Config(delay));
  nimb::test::WritePageScreens([&](const std::string& name, const std::string& bytes) {
    Spit(door / "ANSIS" / name, bytes);
  });
  if (sysopTerminal) page->sysop.emplace();
  page->pid = Spawn({ZOMBREL_BINARY},
                    {"PATH=/usr/bin:/bin", "TERM=xterm", "NIMB_DRIVE_C=" + board.string(),
                     "NIMB_DOORDIR=" + door.string(),
                     std::string("NIMB_CONSOLE=") + (sysopTerminal ? "auto" : "none"),
                     "NIMB_SPEAKER=off", "NIMB_COM1=" + page->caller.slave},
                    board.string(), -1, sysopTerminal ? page->sysop->slaveFd : -1);
  if (page->pid < 0) return nullptr;
  return page;
}

// Reads what the door sent for up to 5 ms: the caller's bytes are kept, the sysop's terminal is
// read as fast and thrown away. True when bytes came for the caller.
bool ReadSome(PageDoor& page, std::string& received) {
  char buffer[8192];
  pollfd p[] = {{page.caller.master, POLLIN, 0}, {page.sysop ? page.sysop->master : -1, POLLIN, 0}};
  if (poll(p, 2, 5) <= 0) return false;
  bool came = false;
  if ((p[0].revents & POLLIN) != 0) {
    const ssize_t n = read(page.caller.master, buffer, sizeof buffer);
    if (n > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
      came = true;
    }
  }
  if ((p[1].revents & POLLIN) != 0)
    static_cast<void>(read(page.sysop->master, buffer, sizeof buffer));
  return came;
}

// The caller gives the reason once the main screen has settled.
void GiveTheReason(PageDoor& page, const std::string& received, Clock::time_point lastByte,
                   bool& typed) {
  if (!typed && received.find("[ZOMBAIN]") != std::string::npos &&
      Clock::now() - lastByte > std::chrono::milliseconds(300)) {
    typed = write(page.caller.master, "bench\r", 6) == 6;
  }
}

// ALT-H from the sysop's terminal halfway through the third frame's wait: the milliseconds from
// the key to the door's end.
std::optional<double> MeasureHangUp(int delay) {
  const auto page = StartPage(delay, true);
  if (!page) return std::nullopt;
  std::string received;
  bool reasonTyped = false;
  auto lastByte = Clock::now();
  std::optional<Clock::time_point> thirdFrame;
  std::optional<Clock::time_point> pressed;
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < deadline) {
    if (ReadSome(*page, received)) lastByte = Clock::now();
    GiveTheReason(*page, received, lastByte, reasonTyped);
    if (!thirdFrame && received.find("[S10F3]") != std::string::npos) thirdFrame = lastByte;
    if (thirdFrame && !pressed &&
        Clock::now() - *thirdFrame >= std::chrono::milliseconds(delay / 2)) {
      if (write(page->sysop->master, "\x1Bh", 2) != 2) return std::nullopt;
      pressed = Clock::now();
    }
    if (pressed && waitpid(page->pid, nullptr, WNOHANG) == page->pid) {
      page->Ended();
      return std::chrono::duration<double, std::milli>(Clock::now() - *pressed).count();
    }
  }
  return std::nullopt;
}

std::optional<Measurement> MeasurePage(int delay, bool sysopTerminal) {
  const auto page = StartPage(delay, sysopTerminal);
  if (!page) return std::nullopt;
  const pid_t pid = page->pid;
  const int master = page->caller.master;

  std::string received;
  std::optional<Clock::time_point> firstFrame;
  std::optional<Clock::time_point> notHere;
  std::optional<Clock::time_point> finalFirst;
  std::optional<double> cpuAtFirst;
  std::optional<double> cpuAtEnd;
  bool reasonTyped = false;
  bool waveAnswered = false;
  auto lastByte = Clock::now();
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  while (Clock::now() < deadline && !waveAnswered) {
    if (ReadSome(*page, received)) lastByte = Clock::now();
    if (!firstFrame && received.find("[S10F1]") != std::string::npos) {
      firstFrame = lastByte;
      cpuAtFirst = CpuSeconds(pid);
    }
    if (!finalFirst && (received.find("[S15F1]") != std::string::npos ||
                        received.find("[S16F1]") != std::string::npos ||
                        received.find("[S17F1]") != std::string::npos)) {
      finalFirst = lastByte;
    }
    if (!notHere && received.find("[NOTHERE]") != std::string::npos) {
      notHere = lastByte;
      cpuAtEnd = CpuSeconds(pid);
    }
    GiveTheReason(*page, received, lastByte, reasonTyped);
    if (notHere && received.find("PReSS eNTeR") != std::string::npos) {
      waveAnswered = write(master, "\r", 1) == 1;
    }
  }
  if (waveAnswered) {
    waitpid(pid, nullptr, 0);
    page->Ended();
  }
  if (!firstFrame || !notHere || !cpuAtFirst || !cpuAtEnd) return std::nullopt;

  Measurement m;
  for (const auto& set : nimb::test::kPageFinalSets) {
    if (received.find(nimb::test::FrameMarker(set.set, 1)) != std::string::npos) {
      m.finalSet = set.set;
      m.frames = nimb::test::kPageStoredFrames + set.frames;
    }
  }
  m.seconds = std::chrono::duration<double>(*notHere - *firstFrame).count();
  if (finalFirst)
    m.storedSeconds = std::chrono::duration<double>(*finalFirst - *firstFrame).count();
  m.cpuShare = (*cpuAtEnd - *cpuAtFirst) / m.seconds;
  const std::size_t first = received.find("[S10F1]");
  const std::size_t finalStart = received.find(nimb::test::FrameMarker(m.finalSet, 1));
  const std::size_t end = received.find("[NOTHERE]");
  m.storedBytesPerFrame = static_cast<double>(finalStart - first) / nimb::test::kPageStoredFrames;
  m.finalBytesPerFrame =
      static_cast<double>(end - finalStart) / (m.frames - nimb::test::kPageStoredFrames);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> delays;
  for (int i = 1; i < argc; ++i) delays.push_back(std::atoi(argv[i]));
  if (delays.empty()) delays = {10, 50, 90};
  std::printf("whole page on the real clock (caller on a pty, our generated frames):\n");
  double worst = 0;
  for (int delay : delays) {
    for (const bool sysopTerminal : {false, true}) {
      const char* sysop = sysopTerminal ? "sysop's terminal a pty" : "no sysop's terminal";
      const auto m = MeasurePage(delay, sysopTerminal);
      if (!m) {
        std::printf("  FrameDelayMs %3d, %s: the page did not run to its end\n", delay, sysop);
        return 1;
      }
      const double expected = m->frames * delay / 1000.0;
      const double off = 100.0 * (m->seconds - expected) / expected;
      worst = std::max(worst, std::abs(off));
      std::printf(
          "  FrameDelayMs %3d, %s: final set %d, %d frames: %.3f s against %.3f s (%+.2f %%); "
          "CPU %.2f %% of one core; %.0f bytes per stored frame, %.0f per final frame\n"
          "                    stored sets %.3f s against %.3f s, final set %.3f s against %.3f "
          "s\n",
          delay, sysop, m->finalSet, m->frames, m->seconds, expected, off, 100.0 * m->cpuShare,
          m->storedBytesPerFrame, m->finalBytesPerFrame, m->storedSeconds,
          nimb::test::kPageStoredFrames * delay / 1000.0, m->seconds - m->storedSeconds,
          (m->frames - nimb::test::kPageStoredFrames) * delay / 1000.0);
    }
  }
  std::printf("  goal: every page within 1 %% of frames x delay; the furthest off %.2f %% (%s)\n",
              worst, worst <= 1.0 ? "met" : "NOT met");
  // ALT-H halfway through a frame's wait, five times per delay.
  for (int delay : delays) {
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
      if (const auto ms = MeasureHangUp(delay)) times.push_back(*ms);
    }
    if (times.empty()) {
      std::printf("  ALT-H during a frame's wait, FrameDelayMs %3d: the door did not end\n", delay);
      return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "  ALT-H during a frame's wait, FrameDelayMs %3d: the door ended %.1f ms after the "
        "key (median of %zu, slowest %.1f ms; goal 10 ms)\n",
        delay, times[times.size() / 2], times.size(), times.back());
  }
  return 0;
}
