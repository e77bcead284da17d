// What a program the door starts finds open: the real runner, a real `sleep` looked at through
// /proc while it runs, then ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "harness/descriptors.h"
#include "platform/posix/posix_os.h"

namespace nimb {
namespace {

namespace fs = std::filesystem;
using test::Descriptors;

// Runs `sleep` as the door would and answers what it had open.
Descriptors DescriptorsOfAProgram(PosixOs& os, bool keepLine) {
  const std::string program = "/bin/sleep";
  auto run = std::async(std::launch::async, [&] {
    return os.RunProgram({program, "60"}, keepLine, {});
  });
  const pid_t pid = test::ChildRunning(getpid(), program);
  if (pid > 0) test::WaitUntilAsleep(pid);
  Descriptors seen = pid > 0 ? test::DescriptorsOf(pid) : Descriptors{};
  if (pid > 0) kill(pid, SIGTERM);
  EXPECT_EQ(run.get(), 128 + SIGTERM);
  return seen;
}

// A descriptor the board left open: inherited by the door, so not close-on-exec.
struct Leftover {
  Leftover() {
    int ends[2];
    if (pipe(ends) == 0) {
      fd = ends[0];
      close(ends[1]);
    }
  }
  ~Leftover() { close(fd); }
  int fd = -1;
};

struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::array<char, 128> name{};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name.data(), name.size()) != 0) {
      return;
    }
    path = name.data();
    slave = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  int master = -1;
  int slave = -1;
  std::string path;
};

class KeptLine final : public ProgramLine {
 public:
  explicit KeptLine(int fd) : fd_(fd) {}
  void ShareWithProgram(bool shared) override {
    fcntl(fd_, F_SETFD, shared ? 0 : FD_CLOEXEC);
    shares += shared ? "+" : "-";
  }
  int ProgramDescriptor() const override { return fd_; }
  std::string shares;

 private:
  int fd_;
};

TEST(PosixPrograms, WithoutTheLineTheStandardStreamsAreTheSysopsTerminal) {
  Pty terminal;
  ASSERT_GE(terminal.slave, 0);
  Leftover board;
  PosixOs os;
  os.SetProgramTerminal(terminal.slave);
  EXPECT_TRUE(os.HasSysopTerminal());
  EXPECT_EQ(DescriptorsOfAProgram(os, false),
            (Descriptors{{0, terminal.path}, {1, terminal.path}, {2, terminal.path}}));
}

TEST(PosixPrograms, WithoutTheLineOrATerminalTheStandardStreamsAreNothing) {
  Leftover board;
  PosixOs os;
  EXPECT_FALSE(os.HasSysopTerminal());
  EXPECT_EQ(DescriptorsOfAProgram(os, false),
            (Descriptors{{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}}));
}

TEST(PosixPrograms, AKeptLineStaysOpenAndNothingElseTheDoorHad) {
  Leftover below;
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Leftover above;
  ASSERT_LT(below.fd, pair[0]);
  ASSERT_GT(above.fd, pair[0]);
  KeptLine line(pair[0]);
  PosixOs os;
  os.ShareLineWithPrograms(&line);
  Pty terminal;
  os.SetProgramTerminal(terminal.slave);
  // The door's own standard streams, as the board gave them, and the line.
  const Descriptors expected = {{0, test::TargetOf(0)},
                                {1, test::TargetOf(1)},
                                {2, test::TargetOf(2)},
                                {pair[0], test::TargetOf(pair[0])}};
  EXPECT_EQ(DescriptorsOfAProgram(os, true), expected);
  EXPECT_EQ(line.shares, "+-");
  EXPECT_TRUE(fcntl(pair[0], F_GETFD) & FD_CLOEXEC) << "taken back for the door";
  close(pair[0]);
  close(pair[1]);
}

// A notification: started without a wait, with nothing of the door's but /dev/null, even
// with a sysop's terminal and the board's leftovers open; reaped by its own id later.
TEST(PosixPrograms, ADetachedProgramGetsNothingAndIsReapedWithoutAWait) {
  Pty terminal;
  Leftover board;
  PosixOs os;
  os.SetProgramTerminal(terminal.slave);
  ASSERT_EQ(os.StartDetached({"/bin/sleep", "60"}, {{"NIMB_PAGE_EVENT", "start"}}), "");
  const pid_t pid = test::ChildRunning(getpid(), "/bin/sleep");
  ASSERT_GT(pid, 0);
  test::WaitUntilAsleep(pid);
  EXPECT_EQ(test::DescriptorsOf(pid),
            (Descriptors{{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}}));
  std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
  std::string variables((std::istreambuf_iterator<char>(environ)), {});
  EXPECT_NE(variables.find(std::string("NIMB_PAGE_EVENT=start\0", 22)), std::string::npos);
  EXPECT_TRUE(os.ReapDetached().empty()) << "still running";

  // A program the door waits for meanwhile is not disturbed by the notification's end.
  kill(pid, SIGTERM);
  EXPECT_EQ(os.RunProgram({"/bin/sh", "-c", "sleep 0.2; exit 7"}, false, {}), 7);
  std::vector<Os::DetachedEnd> ended;
  for (int tries = 0; tries < 500 && ended.empty(); ++tries) {
    ended = os.ReapDetached();
    if (ended.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].program, "/bin/sleep");
  EXPECT_EQ(ended[0].code, 128 + SIGTERM);
  EXPECT_TRUE(os.ReapDetached().empty()) << "reaped once";
}

TEST(PosixPrograms, ADetachedProgramThatIsMissingSaysWhy) {
  PosixOs os;
  EXPECT_EQ(os.StartDetached({"/no/such/hook"}, {}), "No such file or directory");
  EXPECT_EQ(os.StartDetached({}, {}), "no program named");
  EXPECT_TRUE(os.ReapDetached().empty());
}

}  // namespace
}  // namespace nimb
