// The built program with the caller on its standard input and output (pipes), the way a board
// that runs doors over stdio starts it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Before the main screen the door clears the screen twice and waits until the caller has read
// everything; the main screen ends with the corner of its box.
constexpr std::string_view kClearScreen = "\x1B[2J";
constexpr std::string_view kEndOfMainScreen = "\xCD\xBC";

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class StdioCallerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zombrel-stdio-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::copy(fs::path(SOURCE_ROOT) / "share", root_ / "door", fs::copy_options::recursive);
    std::ofstream(root_ / "board.json") << R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
      "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
      "dorinfo": {"ComPort": 1}
    })";
    ASSERT_EQ(RunProcess({NIMBTOOL_BINARY, "mkboard", (root_ / "board").string(), "--from",
                          (root_ / "board.json").string()},
                         {})
                  .code,
              0);
    ASSERT_EQ(pipe2(toDoor_, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromDoor_, O_CLOEXEC), 0);
  }
  void TearDown() override {
    if (pid_ > 0 && !Ended()) kill(pid_, SIGKILL);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    for (int fd : {toDoor_[0], toDoor_[1], fromDoor_[0], fromDoor_[1]}) close(fd);
    fs::remove_all(root_);
  }

  // Starts the door with the pipes as its standard input and output.
  void StartDoor() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toDoor_[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromDoor_[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, (root_ / "board").c_str());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                    "NIMB_DRIVE_C=" + (root_ / "board").string(),
                                    "NIMB_DOORDIR=" + (root_ / "door").string(),
                                    "NIMB_COM1=stdio",
                                    "NIMB_CONSOLE=none",
                                    "NIMB_SPEAKER=off"};
    std::vector<char*> envp;
    for (auto& each : env) envp.push_back(each.data());
    envp.push_back(nullptr);
    char program[] = ZOMBREL_BINARY;
    char* argv[] = {program, nullptr};
    ASSERT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    CloseEnd(toDoor_[0]);
    CloseEnd(fromDoor_[1]);
  }

  // Starts the door for a caller who types ahead and reads only what comes before the main
  // screen; returns once the door has written all of it.
  void LeaveAtTheEndOfTheMainScreen() {
    const std::string keys(8000, 'x');
    ASSERT_EQ(write(toDoor_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ASSERT_NO_FATAL_FAILURE(StartDoor());
    ASSERT_TRUE(ReadUntil([](const std::string& got) { return Count(got, kClearScreen) == 2; }));
    bool screenWritten = false;
    for (int tries = 0; tries < 400 && !screenWritten; ++tries) {
      screenWritten = Unread().find(kEndOfMainScreen) != std::string::npos;
      if (!screenWritten) std::this_thread::sleep_for(25ms);
    }
    ASSERT_TRUE(screenWritten) << "the main screen was not written";
  }

  // Reads what the door writes until `enough` holds (a few seconds at most).
  bool ReadUntil(const std::function<bool(const std::string&)>& enough) {
    std::string got;
    while (!enough(got)) {
      pollfd ready{fromDoor_[0], POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) return false;
      char bytes[4096];
      const ssize_t n = read(fromDoor_[0], bytes, sizeof bytes);
      if (n <= 0) return false;
      got.append(bytes, static_cast<std::size_t>(n));
    }
    return true;
  }

  // What the door has written and nobody has read, looked at without taking it (tee(2)).
  std::string Unread() {
    int scratch[2];
    if (pipe2(scratch, O_NONBLOCK | O_CLOEXEC) != 0) return {};
    const ssize_t copied = tee(fromDoor_[0], scratch[1], 1 << 16, SPLICE_F_NONBLOCK);
    std::string bytes(copied > 0 ? static_cast<std::size_t>(copied) : 0, '\0');
    if (copied > 0)
      bytes.resize(static_cast<std::size_t>(read(scratch[0], bytes.data(), bytes.size())));
    close(scratch[0]);
    close(scratch[1]);
    return bytes;
  }

  bool Ended() {
    if (exited_) return true;
    int status = 0;
    exited_ = waitpid(pid_, &status, WNOHANG) == pid_;
    return exited_;
  }
  // The door's end, waited for a few seconds at most.
  bool EndsSoon() {
    for (int tries = 0; tries < 400 && !Ended(); ++tries) std::this_thread::sleep_for(25ms);
    return Ended();
  }

  std::string SystemLog() {
    std::ifstream in(root_ / "board/RA.LOG");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void CloseEnd(int& fd) {
    close(fd);
    fd = -1;
  }

  fs::path root_;
  int toDoor_[2] = {-1, -1};
  int fromDoor_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool exited_ = false;
};

// The caller typed ahead, read the start and left the main screen unread: the door waits at the
// end of the screen for it to be read. Then the caller goes away, or only its input ends (the
// board still holds the other end of the output): the door notices at once that nobody is there.
TEST_F(StdioCallerEndToEnd, ACallerWhoGoesAwayWithKeysAndOutputUnreadIsALostCarrier) {
  ASSERT_NO_FATAL_FAILURE(LeaveAtTheEndOfTheMainScreen());
  CloseEnd(toDoor_[1]);
  CloseEnd(fromDoor_[0]);
  EXPECT_TRUE(EndsSoon()) << "the door never noticed that the caller had gone";
  EXPECT_NE(SystemLog().find("Carrier lost."), std::string::npos) << SystemLog();
}

TEST_F(StdioCallerEndToEnd, TheEndOfTheCallersInputIsALostCarrierWithOutputUnread) {
  ASSERT_NO_FATAL_FAILURE(LeaveAtTheEndOfTheMainScreen());
  CloseEnd(toDoor_[1]);
  EXPECT_TRUE(EndsSoon()) << "the door never noticed that the caller's input had ended";
  EXPECT_NE(SystemLog().find("Carrier lost."), std::string::npos) << SystemLog();
}

}  // namespace
}  // namespace nimb::test
