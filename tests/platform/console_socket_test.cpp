// The console's listening socket and its rules: the directory only the door's user may enter,
// a socket left by a door that ended removed and one that answers respected, a path that does
// not fit a socket address refused, the file removed at the end only while it is the door's,
// and only the door's user taken as a client (checked with a second, real user).
#include "platform/posix/console_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "harness/other_user.h"
#include "harness/temp_dir.h"
#include "harness/wait.h"

namespace nimb {
namespace {

namespace fs = std::filesystem;
using test::kOtherUser;

// A connection to `path`; -1 and errno when it fails.
int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

// A socket bound at `path` that listened and was closed without its file removed: what a door
// killed with SIGKILL leaves.
void LeaveStaleSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  close(fd);
}

ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Whether the other end has closed without a byte (EOF), within the patience.
bool ClosedUnanswered(int fd) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, test::Deadline().MillisecondsLeft()) != 1) return false;
  char byte = 0;
  return read(fd, &byte, 1) == 0;
}

class ConsoleSocketTest : public ::testing::Test {
 protected:
  std::unique_ptr<ConsoleSocket> Listen(const fs::path& path, uid_t owner = geteuid()) {
    problem.clear();
    return ConsoleSocket::Listen(path.string(), owner, problem);
  }

  test::TempDir dir;
  std::string problem;
};

TEST_F(ConsoleSocketTest, MakesTheMissingDirectories0700AndASocketOnlyTheUserReaches) {
  const fs::path path = dir / "run" / "zombrel" / "node1.sock";
  const mode_t mask = umask(0);  // the door's own umask does not widen what it makes
  auto listening = Listen(path);
  umask(mask);
  ASSERT_TRUE(listening) << problem;
  for (const fs::path& made : {dir / "run", dir / "run" / "zombrel"}) {
    EXPECT_TRUE(S_ISDIR(ModeOf(made))) << made;
    EXPECT_EQ(ModeOf(made) & 07777, 0700u) << made;
  }
  EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
  EXPECT_EQ(ModeOf(path) & 077, 0u);
  EXPECT_EQ(listening->Path(), path.string());
  EXPECT_NE(fcntl(listening->Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(listening->Descriptor(), F_GETFL) & O_NONBLOCK, 0);
  // Nobody waits: Accept answers at once.
  EXPECT_EQ(listening->Accept(), -1);

  const int client = ConnectTo(path.string());
  ASSERT_GE(client, 0);
  const int accepted = listening->Accept();
  ASSERT_GE(accepted, 0);
  EXPECT_NE(fcntl(accepted, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(accepted, F_GETFL) & O_NONBLOCK, 0);
  close(accepted);
  close(client);
}

TEST_F(ConsoleSocketTest, ADirectoryThatIsNotTheUsersAloneIsNotUsed) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* problem;
  } cases[] = {
      {"readable by the group",
       [](const fs::path& d) {
         fs::create_directory(d);
         chmod(d.c_str(), 0750);
       },
       "may be entered by others (mode 0750)"},
      {"enterable by others",
       [](const fs::path& d) {
         fs::create_directory(d);
         chmod(d.c_str(), 0701);
       },
       "may be entered by others (mode 0701)"},
      {"sticky and open to all, as /tmp",
       [](const fs::path& d) {
         fs::create_directory(d);
         chmod(d.c_str(), 01777);
       },
       "may be entered by others (mode 1777)"},
      {"a symbolic link to a good directory",
       [](const fs::path& d) {
         fs::create_directory(d.string() + "-real");
         chmod((d.string() + "-real").c_str(), 0700);
         fs::create_directory_symlink(d.string() + "-real", d);
       },
       "is a symbolic link"},
      {"a file", [](const fs::path& d) { test::WriteFile(d, "x"); }, "is not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path where = dir / (std::string("d-") + std::to_string(&c - cases));
    c.make(where);
    EXPECT_FALSE(Listen(where / "node1.sock"));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_NE(problem.find(where.string()), std::string::npos) << problem;
    EXPECT_FALSE(fs::exists(where.string() + "-real/node1.sock"));
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(where / "node1.sock", ignored));
  }
}

TEST_F(ConsoleSocketTest, ADirectoryOfAnotherUserIsNotUsed) {
  if (!test::CanBecomeOtherUser()) GTEST_SKIP() << "only root can give a directory away";
  const fs::path theirs = dir / "theirs";
  fs::create_directory(theirs);
  chmod(theirs.c_str(), 0700);
  ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_FALSE(Listen(theirs / "node1.sock"));
  EXPECT_NE(problem.find("belongs to uid 65534, not to the door's user (uid 0)"), std::string::npos)
      << problem;
  EXPECT_FALSE(fs::exists(theirs / "node1.sock"));
}

TEST_F(ConsoleSocketTest, ASocketLeftByADoorThatEndedIsRemoved) {
  const fs::path path = dir / "node1.sock";
  ASSERT_NO_FATAL_FAILURE(LeaveStaleSocket(path.string()));
  ASSERT_EQ(ConnectTo(path.string()), -1);
  ASSERT_EQ(errno, ECONNREFUSED);
  auto listening = Listen(path);
  ASSERT_TRUE(listening) << problem;
  // A new socket in its place, which answers.
  const int client = ConnectTo(path.string());
  EXPECT_GE(client, 0);
  close(client);
}

TEST_F(ConsoleSocketTest, ASocketThatAnswersBelongsToARunningDoor) {
  const fs::path path = dir / "node1.sock";
  auto running = Listen(path);
  ASSERT_TRUE(running) << problem;
  const ino_t theirs = InodeOf(path);
  EXPECT_FALSE(Listen(path));
  EXPECT_NE(problem.find("Another door answers at the sysop console's socket " + path.string()),
            std::string::npos)
      << problem;
  // The running door keeps its socket, and it still answers.
  EXPECT_EQ(InodeOf(path), theirs);
  const int client = ConnectTo(path.string());
  EXPECT_GE(client, 0);
  close(client);
}

TEST_F(ConsoleSocketTest, AFileThatIsNoSocketIsLeftAlone) {
  const fs::path path = dir / "node1.sock";
  test::WriteFile(path, "the sysop's notes");
  EXPECT_FALSE(Listen(path));
  EXPECT_NE(problem.find("is taken by a file that is no socket"), std::string::npos) << problem;
  EXPECT_EQ(test::ReadFile(path), "the sysop's notes");
}

TEST_F(ConsoleSocketTest, APathLongerThanASocketAddressHoldsIsRefused) {
  // Paths of exactly the most a socket address holds, and one byte more.
  const std::string base = (dir / "").string();
  const std::string fits = base + std::string(ConsoleSocket::kMaxPath - base.size(), 'n');
  ASSERT_EQ(fits.size(), 107u);
  auto listening = Listen(fits);
  EXPECT_TRUE(listening) << problem;
  listening.reset();

  const std::string tooLong = fits + "x";
  EXPECT_FALSE(Listen(tooLong));
  EXPECT_NE(problem.find("is 108 bytes long; a socket's path holds at most 107"), std::string::npos)
      << problem;
  EXPECT_FALSE(fs::exists(tooLong));
}

TEST_F(ConsoleSocketTest, TheFileGoesAtTheEndOnlyWhileItIsTheOneMadeHere) {
  const fs::path path = dir / "node1.sock";
  Listen(path).reset();
  EXPECT_FALSE(fs::exists(path));

  // Another door took the path meanwhile (the file removed by hand, and made again): its socket
  // stays.
  auto ours = Listen(path);
  ASSERT_TRUE(ours) << problem;
  fs::remove(path);
  ASSERT_NO_FATAL_FAILURE(LeaveStaleSocket(path.string()));
  const ino_t theirs = InodeOf(path);
  ours.reset();
  EXPECT_EQ(InodeOf(path), theirs);
}

TEST_F(ConsoleSocketTest, OnlyTheUsersOwnClientsAreTaken) {
  if (!test::CanBecomeOtherUser()) GTEST_SKIP() << "a second user needs root";
  // The door runs as the other user here, in a directory of that user's: this process (root)
  // is the stranger, whom the directory's permissions would not stop.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
  const fs::path theirs = dir / "door";
  fs::create_directory(theirs);
  chmod(theirs.c_str(), 0700);
  ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  const fs::path path = theirs / "node1.sock";
  auto listening = Listen(path, kOtherUser);
  ASSERT_TRUE(listening) << problem;
  ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);

  const int stranger = ConnectTo(path.string());
  ASSERT_GE(stranger, 0);
  EXPECT_EQ(listening->Accept(), -1);
  EXPECT_TRUE(ClosedUnanswered(stranger));
  close(stranger);

  // A client of the door's user is taken.
  test::OtherUserProcess own([&] {
    const int fd = ConnectTo(path.string());
    if (fd < 0) return 1;
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, test::Deadline().MillisecondsLeft()) == 1 && read(fd, &byte, 1) == 1 &&
                   byte == 'x'
               ? 0
               : 2;
  });
  pollfd waiting{listening->Descriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, test::Deadline().MillisecondsLeft()), 1);
  const int accepted = listening->Accept();
  ASSERT_GE(accepted, 0);
  ASSERT_EQ(write(accepted, "x", 1), 1);
  EXPECT_EQ(own.Wait(), 0);
  close(accepted);
}

TEST_F(ConsoleSocketTest, AnotherUserCannotReachTheSocketThroughItsDirectory) {
  if (!test::CanBecomeOtherUser()) GTEST_SKIP() << "a second user needs root";
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
  const fs::path path = dir / "console" / "node1.sock";
  auto listening = Listen(path);
  ASSERT_TRUE(listening) << problem;
  test::OtherUserProcess stranger([&] {
    const int fd = ConnectTo(path.string());
    return fd < 0 && errno == EACCES ? 0 : 1;
  });
  EXPECT_EQ(stranger.Wait(), 0);
}

}  // namespace
}  // namespace nimb
