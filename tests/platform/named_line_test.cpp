// The caller's line as a board names it in place of NIMB_COM<n>: --line, and the handle in
// DOOR32.SYS, whose sort the descriptor itself tells (real descriptors of each sort).
#include "platform/posix/named_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/temp_dir.h"

namespace nimb {
namespace {

// The origin repeats the option's text even when it cannot be parsed, so a message can quote what
// was given. For fd and tcp a bare value means telnet and a trailing :raw means a raw socket. The
// brackets around ::1 only set the address apart from the port and are not kept in the setting.
TEST(NamedLineOption, TheLineOfTheCommandLineSaysWhereItCameFrom) {
  const struct {
    const char* value;
    std::optional<LineSetting> setting;
    const char* problem;
  } cases[] = {
      {"fd:5", LineSetting::Socket(LineKind::kTelnet, 5), ""},
      {"fd:5:raw", LineSetting::Socket(LineKind::kRawSocket, 5), ""},
      {"stdio", LineSetting::Stdio(), ""},
      {"/dev/ttyS1", LineSetting::Device("/dev/ttyS1"), ""},
      {"tcp:127.0.0.1:5000", LineSetting::Connection(LineKind::kTelnet, {"127.0.0.1", 5000}), ""},
      {"tcp:[::1]:5000:raw", LineSetting::Connection(LineKind::kRawSocket, {"::1", 5000}), ""},
      {"fd:x", std::nullopt, "not a descriptor number;"},
      {"tcp:bbs:23", std::nullopt, "\"bbs\" is no numeric address;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const PortLine line = LineFromOption(c.value);
    EXPECT_EQ(line.origin, std::string("--line ") + c.value);
    EXPECT_EQ(line.setting, c.setting);
    // Only the start of the problem is compared, which leaves the rest of its wording free. An
    // empty expectation matches whatever text is there.
    EXPECT_TRUE(line.problem.starts_with(c.problem)) << line.problem;
  }
}

// The value is compared as text, not as a number: "0" alone gives a raw socket, while "00" counts
// as unknown. Unset, empty and "1" mean telnet without a word; an unknown value also falls back to
// telnet, but with a note.
TEST(NamedLineTelnetSetting, ZeroMakesTheSocketRaw) {
  const struct {
    std::optional<std::string> value;
    SocketProtocol protocol;
    bool noted;
  } cases[] = {
      {std::nullopt, SocketProtocol::kTelnet, false}, {"", SocketProtocol::kTelnet, false},
      {"1", SocketProtocol::kTelnet, false},          {"0", SocketProtocol::kRaw, false},
      {"no", SocketProtocol::kTelnet, true},          {"00", SocketProtocol::kTelnet, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    std::vector<std::string> notes;
    // Answers for this one name, so a reader asking for another variable would see it unset and
    // the "0" row would fail.
    const LineEnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
      return name == "NIMB_TELNET" ? c.value : std::nullopt;
    };
    EXPECT_EQ(ReadTelnetSetting(env, [&](std::string_view line) { notes.emplace_back(line); }),
              c.protocol);
    if (c.noted) {
      // Must stop the test here, since notes[0] below would read past the end of an empty vector.
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0], "NIMB_TELNET=" + *c.value +
                              ": unknown value (known: 0 for a socket without telnet, 1); the "
                              "door speaks telnet on the socket DOOR32.SYS names.");
    } else {
      EXPECT_TRUE(notes.empty());
    }
  }
}

// A descriptor of every sort a board might hand down, each with its own number.
class Door32Handles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_), 0);
    ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // The other side can be opened only after grantpt and unlockpt have succeeded on the master.
    tty_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty_, 0);
    test::WriteFile(dir_ / "file", "");
    file_ = open((dir_ / "file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file_, 0);
    // Takes the lowest free number from 900 up and gives it back at once, which yields a number
    // known to be closed. Ordinary opens take the lowest free number, so later ones do not land on
    // it. With a descriptor limit of 900 or less the call fails and the assertion stops the setup.
    closed_ = fcntl(pipe_[0], F_DUPFD_CLOEXEC, 900);
    ASSERT_GE(closed_, 0);
    close(closed_);
  }
  void TearDown() override {
    // Runs even when SetUp stopped halfway, so members still at -1 are skipped. closed_ is left
    // out because its descriptor is already closed.
    for (int fd : {socket_[0], socket_[1], pipe_[0], pipe_[1], master_, tty_, file_}) {
      if (fd >= 0) close(fd);
    }
  }

  test::TempDir dir_{"zombrel-handles"};
  int socket_[2] = {-1, -1};
  int pipe_[2] = {-1, -1};
  int master_ = -1;
  int tty_ = -1;
  int file_ = -1;
  int closed_ = -1;
};

// The protocol matters for the socket alone: the same descriptor becomes telnet or raw by it,
// while both sides of the pty become an inherited device although telnet is asked for. The setting
// carries the descriptor number itself, not a path.
TEST_F(Door32Handles, TheDescriptorTellsWhichLineItIs) {
  const struct {
    const char* what;
    int handle;
    SocketProtocol protocol;
    std::optional<LineSetting> setting;
  } cases[] = {
      {"a socket", socket_[0], SocketProtocol::kTelnet,
       LineSetting::Socket(LineKind::kTelnet, socket_[0])},
      {"a socket with NIMB_TELNET=0", socket_[0], SocketProtocol::kRaw,
       LineSetting::Socket(LineKind::kRawSocket, socket_[0])},
      {"a terminal", tty_, SocketProtocol::kTelnet, LineSetting::InheritedDevice(tty_)},
      {"the master side of a pty", master_, SocketProtocol::kTelnet,
       LineSetting::InheritedDevice(master_)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PortLine line = LineForHandle(c.handle, c.protocol);
    EXPECT_EQ(line.origin, "DOOR32.SYS names handle " + std::to_string(c.handle));
    EXPECT_EQ(line.setting, c.setting);
    EXPECT_EQ(line.problem, "");
  }
}

// A refused handle still names its number in the problem, so the sysop can match it with the drop
// file. The pipe row relies on the test having its own standard streams open, which keeps pipe_[0]
// away from 0 and 1.
TEST_F(Door32Handles, AHandleOfNoFittingSortIsNoLineAndSaysWhy) {
  const std::string pipe = std::to_string(pipe_[0]);
  const std::string file = std::to_string(file_);
  const std::string closed = std::to_string(closed_);
  const struct {
    const char* what;
    int handle;
    std::string problem;
  } cases[] = {
      {"a descriptor not open", closed_,
       "descriptor " + closed +
           " is not open in the door; the board must start the door with the caller's "
           "connection open as descriptor " +
           closed},
      {"a pipe that is not a standard stream", pipe_[0],
       "descriptor " + pipe +
           " is a pipe; a pipe is the caller's line only as the door's standard input and "
           "output (handle 0 or 1)"},
      {"a file", file_,
       "descriptor " + file +
           " is a file, not a socket, a terminal or a pipe; the board must hand down the "
           "caller's connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PortLine line = LineForHandle(c.handle, SocketProtocol::kTelnet);
    EXPECT_EQ(line.setting, std::nullopt);
    EXPECT_EQ(line.problem, c.problem);
  }
}

// There is no handle to look at here, so the origin alone tells why the setting is empty.
TEST(NamedLineLocal, ALocalCallerHasNoLine) {
  const PortLine line = LocalCallerLine();
  EXPECT_EQ(line.setting, std::nullopt);
  EXPECT_EQ(line.origin, "DOOR32.SYS says the caller is local (comm type 0)");
}

}  // namespace
}  // namespace nimb
