// The CPU time the door uses while it waits for a key: a real door on the POSIX platform waits
// for a caller on a pty (or for the sysop's keyboard on a pty that stands for the terminal)
// while the key comes only after the measured time. Prints the share of one core used.
//
//   idle_cpu [seconds] [line|keyboard]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "door/door.h"
#include "platform/headless.h"
#include "platform/posix/line_selection.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_os.h"
#include "platform/posix/terminal_keyboard.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int OpenPty(std::string& slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  slave = ptsname(master);
  return master;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const bool onLine = argc <= 2 || std::strcmp(argv[2], "line") == 0;
  std::string slave;
  const int master = OpenPty(slave);
  if (master < 0) {
    std::perror("pty");
    return 1;
  }
  setenv("NIMB_COM1", slave.c_str(), 1);
  nimb::PosixOs os;
  nimb::PosixClock clock;
  nimb::HeadlessScreen screen;
  // The sysop's keyboard: the other side of the pty stands for the terminal.
  std::unique_ptr<nimb::Keyboard> keyboard;
  if (onLine) {
    keyboard = std::make_unique<nimb::NoKeyboard>();
  } else {
    keyboard =
        std::make_unique<nimb::TerminalKeyboard>(open(slave.c_str(), O_RDWR | O_NOCTTY), false);
    clock.WatchDescriptor(keyboard->WaitDescriptor());
  }
  nimb::SilentSpeaker speaker;
  nimb::PosixSerialDriver line([&os](std::string_view name) { return os.GetEnv(name); });
  nimb::Platform platform{os, clock, screen, *keyboard, speaker, line};
  nimb::Door door(platform);
  door.State.DoorStarted = true;
  door.Record().TimeLeftMinutes = 100;
  door.Record().BaudRate = onLine ? 19200 : 0;
  door.Port.LocalMode = !onLine;
  if (onLine) {
    door.Port.SetPortIndex(0);
    if (!door.Port.InitPort()) {
      std::fprintf(stderr, "the pty did not open as a line\n");
      return 1;
    }
    clock.WatchDescriptor(line.WaitDescriptor());
  }
  door.Out.Install(door.Device);
  // The key comes after the measured time, from the other side of the pty.
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    [[maybe_unused]] const ssize_t n = write(master, "k", 1);
  });
  const double cpuBefore = CpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  const std::uint8_t key = door.Keys.ReadKey();
  const double cpu = CpuSeconds() - cpuBefore;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  caller.join();
  std::printf("waited %.1f s for a key on the %s (got '%c'): %.3f s CPU, %.2f %% of one core\n",
              wall, onLine ? "caller's line (pty)" : "local keyboard", key, cpu,
              100.0 * cpu / wall);
  close(master);
  return 0;
}
