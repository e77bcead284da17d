// A whole page on the real clock: the built zombrel on a board made by nimbtool, the caller on a
// pty reading everything the door sends, without and with a pty for the sysop's terminal (read
// as fast). For each frame delay it prints the animation's length (first stored frame to
// NOTHERE) against frames x FrameDelayMs, the CPU the door used meanwhile as a share of one
// core, and the bytes the caller received per frame. The goal: within 1 % of frames x delay.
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

std::string Config(int delay) {
  return "10\r\n20\r\n14\r\n30\r\n22\r\n" + std::to_string(delay) +
         "\r\n800\r\n8\r\n\xFA\r\nN\r\nN\r\n";
}

struct Measurement {
  int finalSet = 0;
  int frames = 0;
  double seconds = 0;
  double storedSeconds = 0;
  double cpuShare = 0;
  double storedBytesPerFrame = 0;
  double finalBytesPerFrame = 0;
};

std::optional<Measurement> MeasurePage(int delay, bool sysopTerminal) {
  const auto site = MakeBenchSite(NIMBTOOL_BINARY, "page",
                                  R"({"config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Bench Caller", "BaudRate": 38400, "Attribute1": 8},
    "dorinfo": {"ComPort": 1}})");
  if (!site) return std::nullopt;
  const fs::path& root = site->root;
  const fs::path& board = site->board;
  const fs::path& door = site->door;
  fs::create_directories(door / "ANSIS");
  Spit(board / "PAGESTAT.RA", "3\r\n");
  Spit(door / "DIE_ZOMB.CFG", Config(delay));
  nimb::test::WritePageScreens([&](const std::string& name, const std::string& bytes) {
    Spit(door / "ANSIS" / name, bytes);
  });

  Pty caller;
  std::optional<Pty> sysop;
  if (sysopTerminal) sysop.emplace();
  const int master = caller.master;
  const pid_t pid = Spawn(
      {ZOMBREL_BINARY},
      {"PATH=/usr/bin:/bin", "TERM=xterm", "NIMB_DRIVE_C=" + board.string(),
       "NIMB_DOORDIR=" + door.string(), std::string("NIMB_CONSOLE=") + (sysop ? "auto" : "none"),
       "NIMB_SPEAKER=off", "NIMB_COM1=" + caller.slave},
      board.string(), -1, sysop ? sysop->slaveFd : -1);
  if (pid < 0) {
    fs::remove_all(root);
    return std::nullopt;
  }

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
  char buffer[8192];
  while (Clock::now() < deadline && !waveAnswered) {
    pollfd p[] = {{master, POLLIN, 0}, {sysop ? sysop->master : -1, POLLIN, 0}};
    if (poll(p, 2, 5) > 0) {
      if ((p[0].revents & POLLIN) != 0) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
          received.append(buffer, static_cast<std::size_t>(n));
          lastByte = Clock::now();
        }
      }
      // The sysop's terminal is read as fast and thrown away.
      if ((p[1].revents & POLLIN) != 0)
        static_cast<void>(read(sysop->master, buffer, sizeof buffer));
    }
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
    if (!reasonTyped && received.find("[ZOMBAIN]") != std::string::npos &&
        Clock::now() - lastByte > std::chrono::milliseconds(300)) {
      reasonTyped = write(master, "bench\r", 6) == 6;
    }
    if (notHere && received.find("PReSS eNTeR") != std::string::npos) {
      waveAnswered = write(master, "\r", 1) == 1;
    }
  }
  int status = 0;
  if (!waveAnswered) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  fs::remove_all(root);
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
  return 0;
}
