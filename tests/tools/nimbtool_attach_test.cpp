// nimbtool's side of the console: it attaches only to a door of its own user (a socket another
// user planted hears nothing), and says plainly why it cannot attach: no socket, a socket
// nobody answers, a refusal, a door of another wire version, an answer that is no door's.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "harness/other_user.h"
#include "harness/temp_dir.h"
#include "harness/wait.h"
#include "nimbtool/cli.h"
#include "nimbtool/console_client.h"
#include "nimbtool/errors.h"
#include "platform/console_wire.h"

namespace nimbtool {
namespace {

namespace fs = std::filesystem;
namespace wire = nimb::console_wire;

constexpr int kPatienceMs = 5000;

int ListenAt(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the client says when it cannot attach to `path`.
std::string Failure(const std::string& path) {
  try {
    ConsoleClient client(path, getuid(), kPatienceMs);
  } catch (const ConsoleError& e) {
    return e.what();
  }
  return "attached";
}

// A stand-in for a door at a socket of this user: it takes one client, reads its hello and
// answers with `answer` (nothing, for a door that closes at once).
class FakeDoor {
 public:
  FakeDoor(const std::string& path, std::string answer) : fd_(ListenAt(path)) {
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      wire::MessageReader reader;
      char bytes[256];
      pollfd ready{client, POLLIN, 0};
      while (!reader.Next() && poll(&ready, 1, nimb::test::kPatience.count()) == 1) {
        const ssize_t got = read(client, bytes, sizeof bytes);
        if (got <= 0) break;
        reader.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
      }
      if (!answer.empty()) send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(client);
    });
  }
  ~FakeDoor() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }

 private:
  int fd_;
  std::thread thread_;
};

TEST(NimbtoolAttach, SaysWhyItCannotAttach) {
  nimb::test::TempDir dir;
  wire::Welcome later;
  later.version = 2;
  const struct {
    const char* what;
    std::string answer;
    const char* failure;
  } doors[] = {
      {"a refusal", wire::EncodeRefusal({1, "8 consoles are attached to node 2 already"}),
       "is refused by the door: 8 consoles are attached to node 2 already."},
      {"a door of a later version", wire::EncodeWelcome(later),
       "answers in version 2 of the console's wire format; this nimbtool speaks version 1."},
      {"a refusal of a later version", wire::EncodeRefusal({2, "speak version 2"}),
       "is refused by the door: speak version 2."},
      {"a screen too large",
       wire::Encode(wire::Type::Welcome, std::string("\x01\x84\x19\x01\x00", 5)),
       "has a screen of 132 x 25, larger than this nimbtool shows."},
      {"no welcome", wire::EncodeBell(), "does not answer as a door's sysop console."},
      {"not the wire format", "HTTP/1.1 400 Bad Request\r\n\r\n",
       "does not answer as a door's sysop console."},
      {"a door that closes", "", "was closed by the door before it said anything."},
  };
  for (const auto& door : doors) {
    SCOPED_TRACE(door.what);
    const std::string path = (dir / ("door" + std::to_string(&door - doors))).string();
    FakeDoor fake(path, door.answer);
    const std::string failure = Failure(path);
    EXPECT_TRUE(failure.starts_with("the console socket " + path + " ")) << failure;
    EXPECT_TRUE(failure.ends_with(door.failure)) << failure;
  }

  EXPECT_TRUE(Failure((dir / "none").string())
                  .ends_with("is not there: is the door running, "
                             "and NIMB_CONSOLE_SOCKET set for it?"));
  const int stale = ListenAt((dir / "stale").string());
  close(stale);
  EXPECT_NE(Failure((dir / "stale").string()).find("does not answer: no door listens there"),
            std::string::npos);
  const std::string tooLong = (dir / std::string(120, 'x')).string();
  EXPECT_NE(Failure(tooLong).find("is too long for a socket's path"), std::string::npos);
}

TEST(NimbtoolAttach, TheHelpNamesTheDetachKeyAndAFailureIsOneLine) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  const char* help[] = {"nimbtool", "attach", "--help"};
  EXPECT_EQ(RunNimbtool(3, help, in, out, err), 0);
  EXPECT_NE(out.str().find("Ctrl-] detaches; the door never sees it"), std::string::npos)
      << out.str();
  nimb::test::TempDir dir;
  const std::string missing = (dir / "node1.sock").string();
  const char* attach[] = {"nimbtool", "attach", missing.c_str()};
  EXPECT_EQ(RunNimbtool(3, attach, in, out, err), 1);
  EXPECT_EQ(err.str(), "nimbtool: the console socket " + missing +
                           " is not there: is the door running, and NIMB_CONSOLE_SOCKET set for "
                           "it?\n");
}

TEST(NimbtoolAttach, AttachesOnlyToADoorOfItsOwnUser) {
  if (!nimb::test::CanBecomeOtherUser()) GTEST_SKIP() << "a second user needs root";
  // Another user's socket where the sysop looks for the door's: the client says so and sends
  // it nothing, not even its hello.
  nimb::test::TempDir dir;
  fs::permissions(dir.Path(), fs::perms::all);
  const std::string path = (dir / "node1.sock").string();
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  nimb::test::OtherUserProcess planted([&] {
    const int fd = ListenAt(path);
    const char up = fd >= 0 ? 'y' : 'n';
    if (write(ready[1], &up, 1) != 1 || fd < 0) return 1;
    char go = 0;
    if (read(done[0], &go, 1) != 1) return 2;
    const int client = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
    char byte = 0;
    // The client has come and gone: what it left would be here before the end of the stream.
    return client >= 0 && recv(client, &byte, 1, 0) == 0 ? 0 : 3;
  });
  char up = 0;
  ASSERT_EQ(read(ready[0], &up, 1), 1);
  ASSERT_EQ(up, 'y');
  const std::string failure = Failure(path);
  EXPECT_NE(failure.find("is held by another user: it is not your door's, and it would read your "
                         "keys."),
            std::string::npos)
      << failure;
  ASSERT_EQ(write(done[1], "g", 1), 1);
  EXPECT_EQ(planted.Wait(), 0);
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace nimbtool
