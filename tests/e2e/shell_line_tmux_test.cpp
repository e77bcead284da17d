// ALT-J in the real program with the sysop in a tmux pane and the caller on a line the door
// inherited: a telnet socket (the door's own copy, as a board hands it down) and stdio. The
// shell is the sysop's alone, the caller stays connected through it, and the line works on
// afterwards as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kBanner = "zOMBREL pAGER v1.2b";
constexpr const char* kLeaving = "Sysop has shelled to the command line, please wait ...";
constexpr const char* kBack = "Sysop has returned.";

// A condition that holds within a few seconds; false when it never did.
bool Eventually(const std::function<bool()>& holds) {
  for (int tries = 0; tries < 200; ++tries) {
    if (holds()) return true;
    std::this_thread::sleep_for(25ms);
  }
  return holds();
}

// A remote caller's board (with the shell texts of the sample language file) and the door.
class ShellLineTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_.Available()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "zombrel-shell-line-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    board_ = root_ / "board";
    fs::copy(fs::path(SOURCE_ROOT) / "share", root_ / "door", fs::copy_options::recursive);
    std::ofstream(root_ / "board.json") << R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
      "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8,
                   "LanguageNumber": 1},
      "dorinfo": {"ComPort": 1}
    })";
    ASSERT_EQ(RunProcess({NIMBTOOL_BINARY, "mkboard", board_.string(), "--from",
                          (root_ / "board.json").string()},
                         {})
                  .code,
              0);
    ASSERT_EQ(RunProcess({NIMBTOOL_BINARY, "ral", "build",
                          (fs::path(SOURCE_ROOT) / "share/ENGLISH.TXT").string(),
                          (board_ / "ENGLISH.RAL").string()},
                         {})
                  .code,
              0);
  }
  void TearDown() override {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    if (!root_.empty()) fs::remove_all(root_);
  }

  // The door's environment and program, for a shell command line in the pane.
  std::string Door(const std::string& line, const std::string& console = "auto") const {
    return "NIMB_DRIVE_C=" + board_.string() + " NIMB_DOORDIR=" + (root_ / "door").string() +
           " NIMB_COM1=" + line + " NIMB_CONSOLE=" + console +
           " NIMB_SPEAKER=off SHELL=/bin/sh PS1='shell> ' ";
  }

  // Keeps what the caller receives, from `fd`, until the test ends; `take` may answer it.
  void ReadAsCaller(int fd, std::function<void(const char*, std::size_t)> take = {}) {
    reader_ = std::thread([this, fd, take = std::move(take)] {
      char buffer[4096];
      while (!done_) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
          std::this_thread::sleep_for(10ms);  // a FIFO reads as ended until the door opens it
          continue;
        }
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
        if (take) take(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  bool CallerSaw(const std::string& text) {
    return Eventually([&] { return Received().find(text) != std::string::npos; });
  }

  bool PaneShows(const std::string& text, int row = -1) {
    const auto rows = tmux_.RowsOnceShown(text, row);
    for (int i = 0; i < 25; ++i) {
      if ((row < 0 || i == row) && rows[i].find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The sysop waits for the reason field, opens the shell, runs a command in it and leaves it;
  // `meanwhile` runs while the shell is open.
  void ShellAtTheSysopsTerminal(const std::function<void()>& meanwhile) {
    ASSERT_TRUE(PaneShows(kBanner, 23)) << "the door did not start";
    ASSERT_TRUE(PaneShows("........", 17)) << "no reason field";
    tmux_.Keys({"M-j"});
    ASSERT_TRUE(PaneShows("shell>")) << "no shell at the sysop's terminal";
    EXPECT_TRUE(CallerSaw(kLeaving));
    meanwhile();
    tmux_.Keys({"-l", "echo inside-the-shell"});
    tmux_.Keys({"Enter"});
    EXPECT_TRUE(Eventually([&] {
      for (const auto& row : tmux_.Rows()) {
        if (row.rfind("inside-the-shell", 0) == 0) return true;
      }
      return false;
    })) << "the shell's output did not show at the sysop's terminal";
    tmux_.Keys({"-l", "exit"});
    tmux_.Keys({"Enter"});
    EXPECT_TRUE(PaneShows(kBanner, 23)) << "not back in the door";
    EXPECT_TRUE(CallerSaw(kBack)) << "the caller was not told of the return";
  }

  std::string DoorLog() {
    std::ifstream in(root_ / "door/ZOMB.LOG");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool ReasonLogged(const std::string& reason) {
    return Eventually(
        [&] { return DoorLog().find("REASON ENTERED FOR CHAT: " + reason) != std::string::npos; });
  }

  TmuxSession tmux_;
  fs::path root_;
  fs::path board_;
  std::atomic<bool> done_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string received_;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The caller's telnet client: binary both ways, suppress-go-ahead, the door's echo.
class TelnetClient {
 public:
  explicit TelnetClient(int fd) : fd_(fd) {
    static const telnet_telopt_t kOptions[] = {
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
        {-1, 0, 0},
    };
    telnet_ = telnet_init(kOptions, &TelnetClient::OnEvent, 0, this);
  }
  ~TelnetClient() { telnet_free(telnet_); }
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  void Take(const char* bytes, std::size_t n) {
    std::lock_guard lock(mutex_);
    telnet_recv(telnet_, bytes, n);
  }
  void Type(const std::string& keys) {
    std::lock_guard lock(mutex_);
    telnet_send(telnet_, keys.data(), keys.size());
  }

 private:
  static void OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    if (event->type != TELNET_EV_SEND) return;
    const auto& client = *static_cast<TelnetClient*>(self);
    [[maybe_unused]] const ssize_t n =
        send(client.fd_, event->data.buffer, event->data.size, MSG_NOSIGNAL);
  }

  int fd_;
  std::mutex mutex_;
  telnet_t* telnet_;
};

TEST_F(ShellLineTmux, AltJOnATelnetLineKeepsTheCallerAndTheTelnetState) {
  const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listening, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 1), 0);
  ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // bash connects and hands the socket to the door as descriptor 3, its only copy.
  const std::string port = std::to_string(ntohs(address.sin_port));
  // (bash drops PS1 from the environment of a shell that is not interactive.)
  ASSERT_TRUE(tmux_.Start(board_.string(), Door("fd:3") + "bash -c 'PS1=\"shell> \" exec " +
                                               ZOMBREL_BINARY " 3<>/dev/tcp/127.0.0.1/" + port +
                                               "'; sleep 30"));
  pollfd incoming{listening, POLLIN, 0};
  ASSERT_EQ(poll(&incoming, 1, 5000), 1) << "the door never connected";
  const int caller = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  close(listening);
  ASSERT_GE(caller, 0);
  TelnetClient client(caller);
  ReadAsCaller(caller, [&](const char* bytes, std::size_t n) { client.Take(bytes, n); });

  ASSERT_NO_FATAL_FAILURE(ShellAtTheSysopsTerminal([] {}));
  const std::size_t afterShell = Received().size();
  client.Type("after the shell\r");
  EXPECT_TRUE(ReasonLogged("after the shell")) << DoorLog();
  done_ = true;
  reader_.join();
  close(caller);
  const std::string wire = Received();
  EXPECT_EQ(Count(wire, std::string("\xFF\xFB\x00", 3)), 1u)
      << "IAC WILL BINARY once: no second negotiation";
  EXPECT_EQ(wire.find(std::string("\r\0", 2), afterShell), std::string::npos)
      << "a CR went out as CR NUL: the binary mode was forgotten";
}

TEST_F(ShellLineTmux, AltJWithTheCallerOnStdioGivesTheShellOnlyToTheSysop) {
  const fs::path toDoor = root_ / "to-door";
  const fs::path fromDoor = root_ / "from-door";
  ASSERT_EQ(mkfifo(toDoor.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(fromDoor.c_str(), 0600), 0);
  const int reading = open(fromDoor.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  ReadAsCaller(reading);
  // The sysop's terminal is the pane (the door's controlling terminal); the caller the FIFOs.
  ASSERT_TRUE(tmux_.Start(board_.string(), Door("stdio", "tty") + ZOMBREL_BINARY " <" +
                                               toDoor.string() + " >" + fromDoor.string() +
                                               "; sleep 30"));
  int typing = -1;
  ASSERT_TRUE(Eventually([&] {
    typing = open(toDoor.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return typing >= 0;
  }));
  const auto type = [typing](const std::string& keys) {
    [[maybe_unused]] const ssize_t n = write(typing, keys.data(), keys.size());
  };

  ASSERT_NO_FATAL_FAILURE(ShellAtTheSysopsTerminal([&] { type("touch caller-was-here\n"); }));
  type("\r");
  EXPECT_TRUE(ReasonLogged("touch caller-was-here")) << "the caller's keys went elsewhere";
  EXPECT_FALSE(fs::exists(board_ / "caller-was-here")) << "the caller's keys ran in the shell";
  EXPECT_EQ(Received().find("inside-the-shell"), std::string::npos)
      << "the shell's output reached the caller";
  close(typing);
  done_ = true;
  reader_.join();
  close(reading);
}

}  // namespace
}  // namespace nimb::test
