// The built program with a remote caller on a real line: a pty, an inherited telnet socket, and
// a line that will not open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/process.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

class LineEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zombrel-line-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "door");
    fs::copy(fs::path(SOURCE_ROOT) / "share", root / "door", fs::copy_options::recursive);
    std::ofstream(root / "board.json") << R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
      "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
      "dorinfo": {"ComPort": 1}
    })";
    const auto made = RunProcess({NIMBTOOL_BINARY, "mkboard", (root / "board").string(), "--from",
                                  (root / "board.json").string()},
                                 {});
    ASSERT_EQ(made.code, 0) << made.err;
  }
  void TearDown() override { fs::remove_all(root); }

  ProcessResult RunDoor(const std::string& line) {
    ProcessOptions options;
    options.directory = (root / "board").string();
    options.env = {{"NIMB_DRIVE_C", (root / "board").string()},
                   {"NIMB_DOORDIR", (root / "door").string()},
                   {"NIMB_CONSOLE", "none"},
                   {"NIMB_SPEAKER", "off"},
                   {"NIMB_COM1", line}};
    return RunProcess({ZOMBREL_BINARY}, options);
  }

  // What the caller receives until the line closes; the caller answers the reason prompt
  // with Enter (no reason: the door ends) once the screen has come.
  static std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    bool answered = false;
    for (;;) {
      const int ready = poll(&p, 1, answered ? 10000 : 300);
      const auto screen = text.find("rEASON fOR cHAT");
      if (ready == 0 && !answered && screen != std::string::npos &&
          text.find("........", screen) != std::string::npos) {
        // The reason field is drawn and the line quiet: Enter, no reason, the door ends.
        answered = true;
        [[maybe_unused]] const ssize_t w = write(fd, "\r", 1);
        continue;
      }
      if (ready == 0 && !answered) continue;
      if (ready <= 0) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  fs::path root;
};

constexpr const char* kClearScreen = ":\b \b\x1B[0;36m\x1B[2J\x1B[H";

TEST_F(LineEndToEnd, CallerOnAPtyReceivesTheScreen) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  // The caller reads while the door runs: the door waits for its output to drain.
  std::string received;
  std::thread caller([&] { received = Drain(master); });
  const auto result = RunDoor(slave);
  caller.join();
  EXPECT_EQ(result.code, 0) << result.err;
  close(master);
  EXPECT_NE(received.find(kClearScreen), std::string::npos);
}

TEST_F(LineEndToEnd, CallerOnATelnetSocketIsNegotiatedWith) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  fcntl(pair[0], F_SETFD, FD_CLOEXEC);  // ours; the door inherits pair[1]
  std::string received;
  std::thread caller([&] { received = Drain(pair[0]); });
  const auto result = RunDoor("fd:" + std::to_string(pair[1]));
  close(pair[1]);
  caller.join();
  EXPECT_EQ(result.code, 0) << result.err;
  close(pair[0]);
  EXPECT_NE(received.find("\xFF\xFB\x00"), std::string::npos);  // IAC WILL BINARY
  EXPECT_NE(received.find("\xFF\xFD\x00"), std::string::npos);  // IAC DO BINARY
  EXPECT_NE(received.find("\xFF\xFB\x03"), std::string::npos);  // IAC WILL SGA
  EXPECT_NE(received.find("\xFF\xFB\x01"), std::string::npos);  // IAC WILL ECHO
  EXPECT_NE(received.find(kClearScreen), std::string::npos);
}

TEST_F(LineEndToEnd, LineThatWillNotOpenEndsTheDoorWithTheDriverMessage) {
  const auto result = RunDoor("/nonexistent/tty");
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.err.find("Unable to initialize fossil driver!!\n"), std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace nimb::test
