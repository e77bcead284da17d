// The built zombrel against a hostile caller, on the real clock: the installed door from
// share/, no terminal of its own, the caller on a telnet socket (or a pty) flooding the reason
// prompt, the sysop at its console socket. For each flood it prints the door's peak resident
// set (VmHWM) before and under the flood, how long the sysop's F1/F2 takes to switch the status
// line as the console shows it (the median of several), and how long ALT-H takes to end the
// door.
//
//   hostile_caller [seconds-per-flood]      (default: 2)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "harness/caller_floods.h"
#include "platform/console_wire.h"
#include "support/video_buffer.h"

namespace {

using namespace nimb::bench;
using nimb::test::OptionStorm;
using nimb::test::Repeated;

namespace fs = std::filesystem;
namespace wire = nimb::console_wire;
using Clock = std::chrono::steady_clock;

struct Flood {
  const char* name;
  bool telnet;
  std::string start;  // sent once
  std::string then;   // sent again and again while the flood lasts
};

constexpr std::uint8_t kScanF1 = 59;
constexpr std::uint8_t kScanAltH = 0x23;
// The status line's upper row on the console's screen.
constexpr int kStatusRow = 23;

struct Figures {
  double idleMb = 0;
  double floodMb = 0;
  double keyMs = 0;
  double hangUpMs = 0;
};

class Call {
 public:
  Call(const fs::path& root, const Flood& flood) : root_(root), flood_(flood) {}
  ~Call() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (caller_ >= 0) close(caller_);
    if (console_ >= 0) close(console_);
  }

  bool Start(const fs::path& board, const fs::path& door) {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "NIMB_DRIVE_C=" + board.string(),
        "NIMB_DOORDIR=" + door.string(),
        "NIMB_CONSOLE=none",
        "NIMB_SPEAKER=off",
        "NIMB_CONSOLE_SOCKET=" + (root_ / "console" / "node*N.sock").string()};
    int lineFd = -1;
    if (flood_.telnet) {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
      caller_ = pair[0];
      lineFd = pair[1];
      env.push_back("NIMB_COM1=fd:3");
    } else {
      caller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      grantpt(caller_);
      unlockpt(caller_);
      env.push_back(std::string("NIMB_COM1=") + ptsname(caller_));
    }
    pid_ = Spawn({ZOMBREL_BINARY}, env, board.string(), lineFd);
    if (lineFd >= 0) close(lineFd);
    fcntl(caller_, F_SETFL, fcntl(caller_, F_GETFL) | O_NONBLOCK);
    return pid_ > 0;
  }

  // Reads what the door sends until `done` holds or `limit` has passed; floods meanwhile when
  // asked to.
  template <typename Done>
  bool Serve(Done done, std::chrono::milliseconds limit, bool flooding) {
    const auto end = Clock::now() + limit;
    char buffer[65536];
    while (Clock::now() < end) {
      if (done()) return true;
      pollfd ready{caller_, static_cast<short>(POLLIN | (flooding ? POLLOUT : 0)), 0};
      if (poll(&ready, 1, 5) <= 0) continue;
      if (ready.revents & POLLIN) {
        const ssize_t n = read(caller_, buffer, sizeof buffer);
        if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
      }
      if (flooding && (ready.revents & POLLOUT)) Flood();
    }
    return done();
  }

  // The reason prompt is shown, and the door has had a moment to settle at it.
  bool AtPrompt() {
    if (!Serve([this] { return received_.find("rEASON fOR cHAT") != std::string::npos; },
               std::chrono::seconds(20), false)) {
      return false;
    }
    Serve([] { return false; }, std::chrono::milliseconds(300), false);
    return true;
  }

  bool Attach() {
    console_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (root_ / "console" / "node1.sock").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(console_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      return false;
    }
    return SendToConsole(wire::EncodeHello());
  }

  bool SendToConsole(const std::string& bytes) {
    return send(console_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // What the console sends is laid onto the sysop's screen: a sysop who watches.
  void ReadConsole() {
    char buffer[65536];
    ssize_t got = 0;
    while ((got = recv(console_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      consoleReader_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    while (auto message = consoleReader_.Next()) {
      if (message->type == wire::Type::Screen) {
        wire::ApplyScreen(message->payload, 80, 25, screen_);
      } else if (message->type == wire::Type::Changes) {
        wire::ApplyChanges(message->payload, 80, 25, screen_);
      }
    }
  }
  std::string StatusRow() const {
    std::string row;
    for (int column = 0; column < 80; ++column) {
      row += static_cast<char>(screen_.At(column, kStatusRow).character);
    }
    return row;
  }

  // The sysop's F1 or F2 (status page 1 or 2), until the console shows the status line
  // changed, in ms.
  std::optional<double> TimeTheKey(int page, bool flooding) {
    ReadConsole();
    const std::string before = StatusRow();
    const auto sent = Clock::now();
    const auto scan = static_cast<std::uint8_t>(kScanF1 + page - 1);
    if (!SendToConsole(wire::EncodeKeys({{scan, true, false}}))) return std::nullopt;
    const bool shown = Serve(
        [&] {
          ReadConsole();
          return StatusRow() != before;
        },
        std::chrono::seconds(10), flooding);
    if (!shown) return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  }

  // ALT-H, until the door has ended, in ms.
  std::optional<double> TimeTheHangUp() {
    const auto sent = Clock::now();
    if (!SendToConsole(wire::EncodeKeys({{kScanAltH, true, false}}))) return std::nullopt;
    int status = 0;
    bool ended = false;
    Serve(
        [&] {
          ReadConsole();
          ended = waitpid(pid_, &status, WNOHANG) == pid_;
          return ended;
        },
        std::chrono::seconds(10), true);
    if (!ended) return std::nullopt;
    pid_ = -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  }

  pid_t Pid() const { return pid_; }

  void BeginFlood() {
    pending_ = flood_.start;
    began_ = true;
  }

 private:
  void Flood() {
    if (!began_) return;
    if (pending_.empty()) {
      if (flood_.then.empty()) return;
      pending_ = flood_.then;
    }
    const ssize_t n = write(caller_, pending_.data(), pending_.size());
    if (n > 0) pending_.erase(0, static_cast<std::size_t>(n));
  }

  fs::path root_;
  const ::Flood& flood_;
  pid_t pid_ = -1;
  int caller_ = -1;
  int console_ = -1;
  std::string received_;
  wire::MessageReader consoleReader_;
  nimb::VideoBuffer screen_;
  std::string pending_;
  bool began_ = false;
};

std::optional<Figures> Measure(const Flood& flood, int seconds) {
  const auto site = MakeBenchSite(NIMBTOOL_BINARY, "hostile", kBoardWithTheCallerOnline);
  if (!site) return std::nullopt;
  const fs::path& root = site->root;
  const fs::path& board = site->board;
  const fs::path& door = site->door;
  fs::copy(fs::path(SOURCE_ROOT) / "share", door, fs::copy_options::recursive);
  Figures figures;
  {
    Call call(root, flood);
    if (!call.Start(board, door) || !call.AtPrompt() || !call.Attach()) return std::nullopt;
    figures.idleMb = PeakMegabytes(call.Pid()).value_or(0);
    call.BeginFlood();
    std::vector<double> keys;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (int page = 2; Clock::now() < end; page = 3 - page) {
      call.Serve([] { return false; }, std::chrono::milliseconds(150), true);
      const auto key = call.TimeTheKey(page, true);
      if (!key) return std::nullopt;
      keys.push_back(*key);
    }
    figures.floodMb = PeakMegabytes(call.Pid()).value_or(0);
    figures.keyMs = Median(keys);
    const auto hangUp = call.TimeTheHangUp();
    if (!hangUp) return std::nullopt;
    figures.hangUpMs = *hangUp;
  }
  fs::remove_all(root);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a door that has gone shows as a failed write
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  const std::string text = "a burst of text `C:`a12:\x0C\x0B!ZOMBAIN|$(touch P);";
  const Flood floods[] = {
      {"quiet caller (no flood)", true, "", ""},
      {"64 KB burst, telnet", true, Repeated(text, 64 * 1024), ""},
      {"64 KB burst, pty", false, Repeated(text, 64 * 1024), ""},
      {"NUL flood, telnet", true, "", std::string(4096, '\0')},
      {"option storm, telnet", true, "", OptionStorm()},
      {"endless subnegotiation, telnet", true, "\xFF\xFA\x18", std::string(4096, 'x')},
      {"endless escape sequences, telnet", true, "",
       Repeated("\x1B[1;31m\x1B[2J\x1B[6n\x1B[?1049h\x1B[99;99H\x1BOA", 4096)},
      {"ESC [ then silence, pty", false, "\x1B[", ""},
  };
  std::printf("a hostile caller at the reason prompt (share/ door), %d s per flood:\n", seconds);
  std::printf(
      "| flood | peak RSS before / under it | sysop's F-key on the status line (median) "
      "| ALT-H to the door's end |\n|---|---|---|---|\n");
  for (const Flood& flood : floods) {
    const auto figures = Measure(flood, seconds);
    if (!figures) {
      std::printf("| %s | the door did not answer | | |\n", flood.name);
      return 1;
    }
    std::printf("| %s | %.1f / %.1f MB | %.1f ms | %.1f ms |\n", flood.name, figures->idleMb,
                figures->floodMb, figures->keyMs, figures->hangUpMs);
  }
  return 0;
}
