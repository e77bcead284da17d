// Where the caller's line is among the door's descriptors: the same socket, pipe or terminal
// through any descriptor or path that reaches it, and nothing else.
#include "platform/posix/line_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

namespace nimb {
namespace {

// The descriptors start at -1 because GoogleTest runs TearDown even when an assertion ends SetUp
// early; those not yet opened are then skipped.
class LinePlace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_), 0);
    ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    // The terminal side cannot be opened until it is unlocked, so this comes before Open.
    ASSERT_EQ(unlockpt(master_), 0);
    // Copied into a string at once, because ptsname may reuse its buffer when it is called for the
    // second terminal.
    ttyPath_ = ptsname(master_);
    tty_ = Open(ttyPath_);
    otherMaster_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(otherMaster_, 0);
    ASSERT_EQ(grantpt(otherMaster_), 0);
    ASSERT_EQ(unlockpt(otherMaster_), 0);
    otherTty_ = Open(ptsname(otherMaster_));
  }
  void TearDown() override {
    for (int fd : {socket_[0], socket_[1], pipe_[0], pipe_[1], master_, tty_, otherMaster_,
                   otherTty_, copy_, again_}) {
      if (fd >= 0) close(fd);
    }
  }
  static int Open(const std::string& path) { return open(path.c_str(), O_RDWR | O_NOCTTY); }

  int socket_[2] = {-1, -1};
  int pipe_[2] = {-1, -1};
  int master_ = -1;
  std::string ttyPath_;
  int tty_ = -1;
  int otherMaster_ = -1;
  int otherTty_ = -1;
  // Members, though one test alone sets them, so that TearDown closes them if that test fails
  // halfway.
  int copy_ = -1;
  int again_ = -1;
};

TEST_F(LinePlace, TheLineIsFoundThroughEveryDescriptorOfIt) {
  // A dup shares the open file, while opening the path again makes a new one. Both must be
  // recognised, so comparing descriptor numbers is not enough.
  copy_ = dup(socket_[0]);
  again_ = Open(ttyPath_);
  const struct {
    const char* what;
    LineSetting setting;
    int same;
    // A near relative that must not match: the far end of the same socket pair, a pipe, or a
    // second terminal of the same sort.
    int other;
  } cases[] = {
      {"a telnet socket and a copy of it", LineSetting::Socket(LineKind::kTelnet, socket_[0]),
       copy_, socket_[1]},
      {"a raw socket", LineSetting::Socket(LineKind::kRawSocket, socket_[0]), socket_[0], pipe_[1]},
      {"a terminal handed down, opened again", LineSetting::InheritedDevice(tty_), again_,
       otherTty_},
      {"a device path and a descriptor of it", LineSetting::Device(ttyPath_), tty_, otherTty_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CallerLinePlace place = CallerLinePlace::Of(c.setting);
    EXPECT_TRUE(place.Uses(c.same));
    EXPECT_FALSE(place.Uses(c.other));
    EXPECT_FALSE(place.Uses(-1));
  }
}

TEST_F(LinePlace, AConnectionTheDoorMakesIsNoneOfItsDescriptors) {
  // The setting holds only an address to connect to, so there is no descriptor yet that could
  // match.
  const CallerLinePlace place =
      CallerLinePlace::Of(LineSetting::Connection(LineKind::kTelnet, {"127.0.0.1", 5000}));
  for (int fd : {0, 1, 2, socket_[0], tty_}) EXPECT_FALSE(place.Uses(fd)) << fd;
  EXPECT_FALSE(place.OnStandardStreams());
  EXPECT_FALSE(CallerLinePlace().OnStandardStreams());
}

// The standard streams are what the test runs with; the stdio line is on them whatever they are.
TEST_F(LinePlace, TheStdioLineIsOnTheStandardStreams) {
  const CallerLinePlace place = CallerLinePlace::Of(LineSetting::Stdio());
  EXPECT_TRUE(place.OnStandardStreams());
  EXPECT_TRUE(place.Uses(STDIN_FILENO));
  EXPECT_TRUE(place.Uses(STDOUT_FILENO));
  EXPECT_FALSE(place.Uses(socket_[0]));
}

TEST_F(LinePlace, EveryPortThatIsSetCounts) {
  // COM2 is not set and COM4 is malformed; neither may keep COM1 and COM3 from being counted.
  const std::map<std::string, std::string> values = {
      {"NIMB_COM1", "fd:" + std::to_string(socket_[0])},
      {"NIMB_COM3", ttyPath_},
      {"NIMB_COM4", "fd:bogus"},
  };
  const CallerLinePlace place =
      CallerLinePlace::OfPorts([&](std::string_view name) -> std::optional<std::string> {
        // The map is keyed by std::string and has no lookup by view, hence the copy.
        const auto found = values.find(std::string(name));
        return found == values.end() ? std::nullopt : std::optional(found->second);
      });
  EXPECT_TRUE(place.Uses(socket_[0]));
  EXPECT_TRUE(place.Uses(tty_));
  // The other terminal is of the same kind but no port names it.
  EXPECT_FALSE(place.Uses(otherTty_));
  EXPECT_FALSE(place.Uses(socket_[1]));
}

}  // namespace
}  // namespace nimb
