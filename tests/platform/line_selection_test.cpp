// Which line NIMB_COM<n> names, and the driver that opens it at Init(port) and hands the calls
// on: real ptys, sockets and pipes behind the settings.
#include "platform/posix/line_selection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/board_port.h"
#include "harness/line_io.h"
#include "harness/temp_dir.h"
#include "harness/unprivileged.h"
#include "platform/posix/named_line.h"

namespace nimb {
namespace {

using test::BoardPort;
using test::CheckUnprivileged;
using test::ReadUpTo;
using test::ReceiveFromLine;
using test::RunningAsRoot;
using test::TempDir;
using test::TransmitString;
using test::WriteFile;

// Only so that a broken line cannot hang the test run; nothing is timed.
constexpr int kGenerousMs = 5000;

// The map is moved into the returned function, which therefore outlives the call and can be handed
// straight to a driver. A name that is absent gives nullopt, which is not the same as an empty
// value: the first falls back to the port's default device, the second is refused as empty.
LineEnvLookup EnvOf(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(LineSelectionParse, WhatEachSettingNames) {
  const struct {
    const char* value;
    // nullopt marks a value that is refused. 2147483647 is the largest descriptor number an int
    // can hold and passes; one more would overflow and is refused. A word that is no keyword as a
    // whole, such as "stdio2", counts as a device path.
    std::optional<LineSetting> setting;
  } cases[] = {
      {"/dev/ttyS1", LineSetting::Device("/dev/ttyS1")},
      {"/dev/pts/7", LineSetting::Device("/dev/pts/7")},
      {"stdio", LineSetting::Stdio()},
      {"fd:3", LineSetting::Socket(LineKind::kTelnet, 3)},
      {"fd:0", LineSetting::Socket(LineKind::kTelnet, 0)},
      {"fd:12:raw", LineSetting::Socket(LineKind::kRawSocket, 12)},
      {"fd:2147483647", LineSetting::Socket(LineKind::kTelnet, 2147483647)},
      {"", std::nullopt},
      {"fd:", std::nullopt},
      {"fd:abc", std::nullopt},
      {"fd:-1", std::nullopt},
      {"fd:+3", std::nullopt},
      {"fd: 3", std::nullopt},
      {"fd:3x", std::nullopt},
      {"fd:2147483648", std::nullopt},
      {"fd::raw", std::nullopt},
      {"fd:3:", std::nullopt},
      {"fd:3:cooked", std::nullopt},
      {"fd:3:raw:more", std::nullopt},
      // The keywords in any letter case; paths as they are.
      {"STDIO", LineSetting::Stdio()},
      {"Stdio", LineSetting::Stdio()},
      {"FD:3", LineSetting::Socket(LineKind::kTelnet, 3)},
      {"Fd:12:RAW", LineSetting::Socket(LineKind::kRawSocket, 12)},
      {"fd:4:Raw", LineSetting::Socket(LineKind::kRawSocket, 4)},
      {"/dev/ttyUSB0", LineSetting::Device("/dev/ttyUSB0")},
      {"/Dev/TTYUSB0", LineSetting::Device("/Dev/TTYUSB0")},
      {"stdio2", LineSetting::Device("stdio2")},
      // A board that waits for the door on a TCP port.
      {"tcp:127.0.0.1:5000", LineSetting::Connection(LineKind::kTelnet, {"127.0.0.1", 5000})},
      {"TCP:[::1]:23:Raw", LineSetting::Connection(LineKind::kRawSocket, {"::1", 23})},
      {"tcp:localhost:23", std::nullopt},
      {"tcp:127.0.0.1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseLineSetting(c.value), c.setting);
  }
}

TEST(LineSelectionParse, AMalformedValueSaysWhatIsWrongAndWhatWorks) {
  const struct {
    const char* value;
    // The beginning of the message. Most rows stop at the first semicolon, after the cause, and
    // leave the advice to the rows that spell it out.
    const char* problem;
  } cases[] = {
      {"", "empty; name the caller's line: a device, fd:N, fd:N:raw, stdio or tcp:ADDR:PORT"},
      {"fd:",
       "not a descriptor number; fd:N takes the number of the socket the board leaves "
       "open, as in fd:3"},
      {"fd:abc", "not a descriptor number;"},
      {"FD:-1", "not a descriptor number;"},
      {"fd:2147483648", "not a descriptor number;"},
      {"fd::raw", "not a descriptor number;"},
      {"fd:3:bogus",
       "unknown ending \":bogus\"; fd:N is a telnet connection, fd:N:raw a socket without "
       "telnet"},
      {"fd:3:", "unknown ending \":\";"},
      {"fd:3:raw:more", "unknown ending \":raw:more\";"},
      {"tcp:localhost:23", "\"localhost\" is no numeric address; tcp:ADDR:PORT takes"},
      {"tcp:127.0.0.1:0", "\"0\" is no port number from 1 to 65535;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ParsedLine parsed = ParseLineValue(c.value);
    // A problem and a setting exclude each other: a malformed value must not yield a half-parsed
    // line.
    EXPECT_EQ(parsed.setting, std::nullopt);
    EXPECT_TRUE(parsed.problem.starts_with(c.problem)) << parsed.problem;
  }
  // For a good value the problem is empty, so callers can test it to see whether parsing failed.
  EXPECT_EQ(ParseLineValue("fd:3").problem, "");
  EXPECT_EQ(ParseLineValue("/dev/ttyS0").problem, "");
}

TEST(LineSelectionPort, ThePortNamesItsVariableAndDefaultsToTtyS) {
  // Records the names in the order they are asked for, to show which variable each port reads.
  std::vector<std::string> asked;
  const LineEnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    if (name == "NIMB_COM2") return "fd:5:raw";
    return std::nullopt;
  };
  // Ports and ttyS devices count from 0 but the variables from 1: port 3 asks for NIMB_COM4 and,
  // finding it unset, falls back to /dev/ttyS3.
  EXPECT_EQ(LineSettingForPort(0, env), LineSetting::Device("/dev/ttyS0"));
  EXPECT_EQ(LineSettingForPort(1, env), LineSetting::Socket(LineKind::kRawSocket, 5));
  EXPECT_EQ(LineSettingForPort(3, env), LineSetting::Device("/dev/ttyS3"));
  // One question for each of the three ports so far: a port does not look at its neighbours'
  // variables.
  EXPECT_EQ(asked, (std::vector<std::string>{"NIMB_COM1", "NIMB_COM2", "NIMB_COM4"}));
  // A negative port has neither a variable nor a default device.
  EXPECT_EQ(LineSettingForPort(-1, env), std::nullopt);
  EXPECT_EQ(LineVariable(0), "NIMB_COM1");
}

TEST(LineSelectionPort, SaysWhereTheLineCameFrom) {
  const LineEnvLookup env = EnvOf({{"NIMB_COM2", "fd:x"}, {"NIMB_COM3", "FD:7"}});
  const struct {
    int port;
    const char* origin;
    // Whether a setting is expected. Where none is, a problem must be given.
    bool setting;
  } cases[] = {
      {0, "NIMB_COM1 is not set, so COM1 is /dev/ttyS0", true},
      {1, "NIMB_COM2=fd:x", false},
      {2, "NIMB_COM3=FD:7", true},
      {-1, "port index -1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    const PortLine line = LineForPort(c.port, env);
    // The origin repeats the value as it was written, so "FD:7" keeps its capitals although the
    // keyword is matched in any case.
    EXPECT_EQ(line.origin, c.origin);
    EXPECT_EQ(line.setting.has_value(), c.setting);
    // The problem is empty exactly when there is a setting.
    EXPECT_EQ(line.problem.empty(), c.setting);
  }
}

// A pseudo-terminal whose master plays the caller's end while the driver opens the other side by
// its path. The object owns the master and closes it.
class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // A constructor cannot return a failure, so the path stays empty instead, and the fixture's
    // SetUp checks for that.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    std::array<char, 128> name{};
    // The _r form writes into this buffer, so two pairs cannot overwrite each other's name.
    if (ptsname_r(master_, name.data(), name.size()) == 0) slavePath_ = name.data();
  }
  ~PtyPair() {
    if (master_ >= 0) close(master_);
  }
  // Two copies would both close the same descriptor.
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  std::string slavePath_;
};

// Real descriptors of each sort for the settings to name.
class LineSelectionDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty_.slavePath().empty());
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stream_), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, datagram_), 0);
    ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
    listening_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening_, 0);
    // No bind comes first: on Linux, listen then picks a free port itself, so no fixed number can
    // clash with one in use.
    ASSERT_EQ(listen(listening_, 1), 0);
    // Far above the descriptors the test opens, so none of them takes its number.
    closed_ = fcntl(pipe_[0], F_DUPFD, 900);
    // F_DUPFD gives the lowest free number from 900 up. It fails if the process may not have
    // descriptors that high.
    ASSERT_GE(closed_, 0);
    // What is kept is the number alone, for the rows that need a descriptor that is not open.
    close(closed_);
  }
  void TearDown() override {
    for (int fd :
         {stream_[0], stream_[1], datagram_[0], datagram_[1], pipe_[0], pipe_[1], listening_}) {
      if (fd >= 0) close(fd);
    }
    // The driver leaves inherited descriptors open when it lets go of them, so the test has to
    // close its copies.
    for (int fd : copies_) close(fd);
  }

  // The door's copy of the socket, as a board hands it down.
  std::string StreamFd(const char* suffix = "") {
    // Each call makes a new copy with a new number and records it for TearDown. A test that needs
    // the same setting twice has to keep the returned string.
    const int copy = dup(stream_[0]);
    copies_.push_back(copy);
    return "fd:" + std::to_string(copy) + suffix;
  }

  PtyPair pty_;
  int stream_[2] = {-1, -1};
  int datagram_[2] = {-1, -1};
  int pipe_[2] = {-1, -1};
  int listening_ = -1;
  // The number of a descriptor already closed again; TearDown must not close it a second time.
  int closed_ = -1;
  std::vector<int> copies_;
};

// Each line that will not open says so in one line: the setting, its value, the cause and the
// fix ("" where the line opened).
TEST_F(LineSelectionDriver, InitAnswersForWhatTheSettingNames) {
  const std::string closed = std::to_string(closed_);
  const struct {
    const char* what;
    // A function, so that StreamFd copies the socket only when the row's turn comes.
    std::function<std::string()> value;
    std::uint16_t answer;
    LineKind kind;
    // What has to follow "NIMB_COM1=", the value and a colon. Most rows give only the cause, up to
    // the semicolon.
    std::string failure;
  } cases[] = {
      {"a pty device", [&] { return pty_.slavePath(); }, kFossilSignature, LineKind::kDevice, ""},
      {"a telnet socket", [&] { return StreamFd(); }, kFossilSignature, LineKind::kTelnet, ""},
      {"a raw socket", [&] { return StreamFd(":RAW"); }, kFossilSignature, LineKind::kRawSocket,
       ""},
      {"the keyword in capitals", [&] { return "FD:" + StreamFd().substr(3); }, kFossilSignature,
       LineKind::kTelnet, ""},
      {"a missing device", [] { return std::string("/nonexistent/ttyS9"); }, 0, LineKind::kNone,
       "no such device; name the caller's serial or pty device, fd:N or stdio"},
      {"a directory", [] { return std::string("/"); }, 0, LineKind::kNone,
       "a directory, not a device;"},
      {"a device that is no terminal", [] { return std::string("/dev/null"); }, 0, LineKind::kNone,
       "not a terminal or serial device; name a tty or pty device (fd:N for a socket the board "
       "hands down)"},
      {"a descriptor that is not open", [&] { return "fd:" + closed; }, 0, LineKind::kNone,
       "descriptor " + closed +
           " is not open in the door; the board must start the door with the caller's "
           "connection open as descriptor " +
           closed},
      {"a pipe", [&] { return "fd:" + std::to_string(pipe_[0]); }, 0, LineKind::kNone,
       "descriptor " + std::to_string(pipe_[0]) +
           " is a pipe, not a socket; fd:N takes the caller's connection (stdio the standard "
           "streams, a device path a tty)"},
      {"a terminal", [&] { return "fd:" + std::to_string(pty_.master()); }, 0, LineKind::kNone,
       "descriptor " + std::to_string(pty_.master()) + " is a terminal, not a socket;"},
      {"a datagram socket", [&] { return "fd:" + std::to_string(datagram_[0]); }, 0,
       LineKind::kNone,
       "descriptor " + std::to_string(datagram_[0]) +
           " is a socket but not a connection (no stream);"},
      {"a listening socket", [&] { return "fd:" + std::to_string(listening_) + ":raw"; }, 0,
       LineKind::kNone,
       "descriptor " + std::to_string(listening_) +
           " is a listening socket; the board hands down the accepted connection"},
      {"fd:abc", [] { return std::string("fd:abc"); }, 0, LineKind::kNone,
       "not a descriptor number;"},
      {"fd:3:bogus", [] { return std::string("fd:3:bogus"); }, 0, LineKind::kNone,
       "unknown ending \":bogus\";"},
      {"fd:-1", [] { return std::string("fd:-1"); }, 0, LineKind::kNone,
       "not a descriptor number;"},
      {"empty", [] { return std::string(); }, 0, LineKind::kNone, "empty;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Called once and kept: another call to StreamFd would give another number, and the message
    // would no longer match the setting.
    const std::string value = c.value();
    PosixSerialDriver driver(EnvOf({{"NIMB_COM1", value}}));
    EXPECT_EQ(driver.Init(0), c.answer);
    EXPECT_EQ(driver.Kind(), c.kind);
    // There is something to poll exactly when the line opened.
    EXPECT_EQ(driver.WaitDescriptor() >= 0, c.answer == kFossilSignature);
    if (c.failure.empty()) {
      EXPECT_EQ(driver.InitFailure(), "");
    } else {
      // For the value "fd:abc" the message begins "NIMB_COM1=fd:abc: not a descriptor number;".
      EXPECT_TRUE(driver.InitFailure().starts_with("NIMB_COM1=" + value + ": " + c.failure))
          << driver.InitFailure();
    }
    if (c.answer != kFossilSignature) {
      // A driver without a line answers nothing and takes bytes without harm.
      EXPECT_EQ(driver.Status(), 0);
      driver.Transmit('x');
      driver.WaitDrained();
      EXPECT_EQ(driver.Status(), 0);
    }
    // Also run where Init failed, so letting go of a line that was not opened must be harmless.
    driver.Deinit();
    EXPECT_EQ(driver.Kind(), LineKind::kNone);
    EXPECT_EQ(driver.WaitDescriptor(), -1);
  }
}

TEST_F(LineSelectionDriver, HandsTheCallsOnToTheLineItOpened) {
  PosixSerialDriver driver(EnvOf({{"NIMB_COM2", pty_.slavePath()}}));
  ASSERT_EQ(driver.Init(1), kFossilSignature);
  driver.Refresh();
  // An exact comparison: carrier and empty output, and no other bit, so no data is waiting on a
  // fresh line.
  EXPECT_EQ(driver.Status(), kStatusCarrier | kStatusOutputEmpty);

  driver.Transmit('h');
  driver.Transmit('i');
  EXPECT_FALSE(driver.Status() & kStatusOutputEmpty) << "queued in the driver";
  driver.WaitDrained();
  EXPECT_TRUE(driver.Status() & kStatusOutputEmpty);
  std::array<char, 2> got{};
  // The master does not block, so a read that came too early would fail instead of waiting; the
  // poll waits for the bytes.
  pollfd master{pty_.master(), POLLIN, 0};
  ASSERT_EQ(poll(&master, 1, kGenerousMs), 1);
  ASSERT_EQ(read(pty_.master(), got.data(), got.size()), 2);
  EXPECT_EQ(std::string(got.data(), 2), "hi");

  // No newline follows. A terminal in line mode would hold the two letters back, and the poll
  // below would time out.
  ASSERT_EQ(write(pty_.master(), "ab", 2), 2);
  pollfd line{driver.WaitDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&line, 1, kGenerousMs), 1);
  // Takes in what has arrived; the loop then empties the driver until the data-waiting bit clears.
  driver.Refresh();
  std::string received;
  while (driver.Status() & kStatusDataWaiting) received += static_cast<char>(driver.Receive());
  EXPECT_EQ(received, "ab");

  // The x is still queued in the driver, as "hi" was above, so the purge can throw it away before
  // it is sent.
  driver.Transmit('x');
  driver.PurgeOutput();
  EXPECT_TRUE(driver.Status() & kStatusOutputEmpty) << "purged";

  driver.SetDtr(false);
  EXPECT_FALSE(driver.Status() & kStatusCarrier) << "the hang-up shows at once";
  ASSERT_EQ(poll(&master, 1, kGenerousMs), 1);
  // The master reports a hang-up once the last descriptor of the other side is closed, so the
  // driver has really closed the device. poll reports POLLHUP without being asked for it.
  EXPECT_TRUE(master.revents & POLLHUP);
}

TEST_F(LineSelectionDriver, AskedAgainForTheOpenPortItKeepsTheLine) {
  PosixSerialDriver driver(EnvOf({{"NIMB_COM1", StreamFd()}}));
  ASSERT_EQ(driver.Init(0), kFossilSignature);
  const int fd = driver.WaitDescriptor();
  // A second Init for the port that is already open succeeds and changes nothing.
  EXPECT_EQ(driver.Init(0), kFossilSignature);
  EXPECT_EQ(driver.WaitDescriptor(), fd);
  EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the socket was not closed and taken again";
  // Sharing clears close-on-exec, so that a program the door starts inherits the line. Taking it
  // back sets the flag again, and later programs do not get it.
  driver.ShareWithProgram(true);
  EXPECT_FALSE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  driver.ShareWithProgram(false);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
}

// Around a program the door releases the line and opens it again: an inherited socket is the
// same descriptor throughout, a device is opened anew.
TEST_F(LineSelectionDriver, DeinitReleasesTheLineAndInitTakesItBack) {
  const struct {
    const char* what;
    std::function<std::string()> value;
    bool sameDescriptor;
  } cases[] = {
      {"a telnet socket", [&] { return StreamFd(); }, true},
      {"a raw socket", [&] { return StreamFd(":raw"); }, true},
      {"a pty device", [&] { return pty_.slavePath(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PosixSerialDriver driver(EnvOf({{"NIMB_COM1", c.value()}}));
    ASSERT_EQ(driver.Init(0), kFossilSignature);
    // Remembered before Deinit, because WaitDescriptor gives -1 once the line is released.
    const int fd = driver.WaitDescriptor();
    const LineKind kind = driver.Kind();
    driver.Deinit();
    EXPECT_EQ(driver.Kind(), LineKind::kNone);
    EXPECT_EQ(driver.WaitDescriptor(), -1);
    // Asked before the next Init, which could open the device under the same number and make a
    // closed descriptor look open. F_GETFD fails on a closed one.
    EXPECT_EQ(fcntl(fd, F_GETFD) != -1, c.sameDescriptor) << "an inherited one stays open";
    ASSERT_EQ(driver.Init(0), kFossilSignature);
    EXPECT_EQ(driver.Kind(), kind);
    // A device opened anew may get any number, even its old one, so nothing is checked for it.
    if (c.sameDescriptor) {
      EXPECT_EQ(driver.WaitDescriptor(), fd);
    }
    driver.Refresh();
    EXPECT_TRUE(driver.Status() & kStatusCarrier);
  }
}

TEST_F(LineSelectionDriver, TheDefaultDeviceNamesTheVariableThatWasNotSet) {
  PosixSerialDriver driver(EnvOf({}));
  // A port far beyond those a machine has, so its default device is surely missing.
  EXPECT_EQ(driver.Init(199), 0);
  // With no value to show, the origin takes the place of "NIMB_COM1=value". Index 199 gives COM200
  // but ttyS199, since the device counts from 0.
  EXPECT_EQ(driver.InitFailure(),
            "NIMB_COM200 is not set, so COM200 is /dev/ttyS199: no such device; name the "
            "caller's serial or pty device, fd:N or stdio");
}

// A line that opened once and will not open again (around a program) says why too, and a line
// that opens after a failure says nothing.
TEST_F(LineSelectionDriver, TheFailureIsTheLastInitsOwn) {
  const std::string device = pty_.slavePath();
  PosixSerialDriver driver(EnvOf({{"NIMB_COM1", device}, {"NIMB_COM2", "fd:abc"}}));
  // Fails on purpose, to leave a message that the successful Init after it has to clear.
  EXPECT_EQ(driver.Init(1), 0);
  EXPECT_NE(driver.InitFailure(), "");
  ASSERT_EQ(driver.Init(0), kFossilSignature);
  EXPECT_EQ(driver.InitFailure(), "");
  driver.Deinit();
  // Permissions are checked when a path is opened, so the change counts only for an Init that
  // comes after Deinit has released the device.
  ASSERT_EQ(chmod(device.c_str(), 0), 0);
  if (RunningAsRoot()) {
    // Root opens it anyway; the row of the unprivileged user is in the next test.
    EXPECT_EQ(driver.Init(0), kFossilSignature);
  } else {
    EXPECT_EQ(driver.Init(0), 0);
    EXPECT_EQ(driver.InitFailure(), "NIMB_COM1=" + device +
                                        ": permission denied; give the door's "
                                        "user read and write access to the device (the dialout "
                                        "group, for a serial port)");
  }
}

// As root permissions do not bite: the driver runs in a child that is the unprivileged user.
TEST(LineSelectionPermission, ADeviceTheDoorMayNotOpenSaysPermissionDenied) {
  TempDir dir("zombrel-line");
  // Others may pass through the directory, so that the refusal comes from the file itself and not
  // from the way to it.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
  const std::string device = (dir / "ttyS0").string();
  WriteFile(device, "");
  // For root, 0600 is enough to shut out the other user. Otherwise the file belongs to the very
  // user who runs the test, so the owner's rights have to go too.
  ASSERT_EQ(chmod(device.c_str(), RunningAsRoot() ? 0600 : 0), 0);
  // The outcome comes back as text, empty for success, because an assertion that fails in a child
  // process would not fail the test in the parent.
  const std::string wrong = CheckUnprivileged([&]() -> std::string {
    PosixSerialDriver driver(EnvOf({{"NIMB_COM1", device}}));
    if (driver.Init(0) != 0) return "the line opened";
    const std::string expected = "NIMB_COM1=" + device +
                                 ": permission denied; give the door's user read and write "
                                 "access to the device (the dialout group, for a serial port)";
    // The message is what counts: the file is no terminal, so an Init that fails does not yet show
    // that permissions were the cause.
    return driver.InitFailure() == expected ? "" : "said: " + driver.InitFailure();
  });
  EXPECT_EQ(wrong, "");
}

TEST_F(LineSelectionDriver, NoCarrierOnceTheDoorWasAskedToEnd) {
  // Captured by reference, and declared before the driver so that it outlives it.
  bool askedToEnd = false;
  PosixSerialDriver driver(EnvOf({{"NIMB_COM1", pty_.slavePath()}}), [&] { return askedToEnd; });
  ASSERT_EQ(driver.Init(0), kFossilSignature);
  driver.Refresh();
  EXPECT_TRUE(driver.Status() & kStatusCarrier);
  // The terminal stays connected, so it is this answer alone that takes the carrier away at the
  // next Refresh.
  askedToEnd = true;
  driver.Refresh();
  EXPECT_FALSE(driver.Status() & kStatusCarrier);
}

// A line named in place of NIMB_COM<n> (by --line, or by DOOR32.SYS) is the line of every port.
TEST_F(LineSelectionDriver, ANamedLineStandsForEveryPort) {
  // The variable names a missing device on purpose: if the driver still looked at it, Init would
  // fail.
  PosixSerialDriver driver(EnvOf({{"NIMB_COM1", "/nonexistent/ttyS9"}}));
  // The setting is fixed here, so the second Init takes the same descriptor again, which Deinit
  // left open.
  driver.NameLine(LineFromOption(StreamFd()));
  ASSERT_EQ(driver.Init(0), kFossilSignature) << driver.InitFailure();
  EXPECT_EQ(driver.Kind(), LineKind::kTelnet);
  driver.Deinit();
  // Port 5 would ask for NIMB_COM6, which is not set, and end at a default device. A telnet line
  // shows that the named line came first.
  ASSERT_EQ(driver.Init(5), kFossilSignature) << driver.InitFailure();
  EXPECT_EQ(driver.Kind(), LineKind::kTelnet);
}

TEST_F(LineSelectionDriver, ANamedLineThatWillNotOpenSaysWhereItCameFrom) {
  const std::string closed = std::to_string(closed_);
  const std::string pipe = std::to_string(pipe_[0]);
  const struct {
    const char* what;
    PortLine line;
    // The message starts with where the line came from, not with NIMB_COM1. A handle that is a
    // pipe is called just "a pipe", without the "not a socket" of fd:N, for a handle may also be a
    // terminal, as the next test shows.
    std::string failure;
  } cases[] = {
      {"--line", LineFromOption("fd:" + closed),
       "--line fd:" + closed + ": descriptor " + closed + " is not open in the door;"},
      {"a closed handle", LineForHandle(closed_, SocketProtocol::kTelnet),
       "DOOR32.SYS names handle " + closed + ": descriptor " + closed +
           " is not open in the door; the board must start the door with the caller's "
           "connection open as descriptor " +
           closed},
      {"a pipe for a handle", LineForHandle(pipe_[0], SocketProtocol::kTelnet),
       "DOOR32.SYS names handle " + pipe + ": descriptor " + pipe + " is a pipe;"},
      {"a local caller", LocalCallerLine(),
       "DOOR32.SYS says the caller is local (comm type 0): a local caller has no line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The variable names a socket that works, so a driver that fell back to it would succeed and
    // fail the check below.
    PosixSerialDriver driver(EnvOf({{"NIMB_COM1", StreamFd()}}));
    driver.NameLine(c.line);
    EXPECT_EQ(driver.Init(0), 0);
    EXPECT_EQ(driver.Kind(), LineKind::kNone);
    EXPECT_TRUE(driver.InitFailure().starts_with(c.failure)) << driver.InitFailure();
  }
}

// The board's terminal on a descriptor: used as the device, given back as found, never closed.
TEST_F(LineSelectionDriver, ATerminalHandedDownIsTheLineAndStaysTheBoards) {
  // Opened without O_NONBLOCK; the check after Deinit compares with this state.
  const int tty = open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(tty, 0);
  copies_.push_back(tty);
  PosixSerialDriver driver(EnvOf({}));
  // The handle is announced as telnet, yet the line becomes a device: what the descriptor really
  // is decides.
  driver.NameLine(LineForHandle(tty, SocketProtocol::kTelnet));
  ASSERT_EQ(driver.Init(0), kFossilSignature) << driver.InitFailure();
  EXPECT_EQ(driver.Kind(), LineKind::kDevice);
  EXPECT_EQ(driver.WaitDescriptor(), tty);

  TransmitString(driver, "hi");
  driver.WaitDrained();
  EXPECT_EQ(ReadUpTo(pty_.master(), 2), "hi");
  ASSERT_EQ(write(pty_.master(), "ab", 2), 2);
  EXPECT_EQ(ReceiveFromLine(driver, 2), "ab");

  driver.Deinit();
  EXPECT_NE(fcntl(tty, F_GETFD), -1) << "closed";
  // The blocking mode belongs to the open file, which other holders of the terminal share, so a
  // flag left set would change their reads and writes too.
  EXPECT_EQ(fcntl(tty, F_GETFL) & O_NONBLOCK, 0) << "not given back blocking, as found";
  ASSERT_EQ(driver.Init(0), kFossilSignature);
  EXPECT_EQ(driver.WaitDescriptor(), tty);
  driver.SetDtr(false);
  driver.Refresh();
  EXPECT_FALSE(driver.Status() & kStatusCarrier) << "hung up";
  // A device opened by its path is closed by the hang-up. This one belongs to the board, so only
  // the carrier goes.
  EXPECT_NE(fcntl(tty, F_GETFD), -1) << "closed by the hang-up";
}

// A board that waits on a TCP port: the door connects, speaks telnet or raw, hangs up with a
// shutdown, and closes the socket that is its own when the line goes.
TEST(LineSelectionConnection, TheDoorConnectsToTheBoardAndClosesItsOwnSocket) {
  const struct {
    const char* ending;
    LineKind kind;
    // What the board reads first. A telnet line opens with its negotiation, where 0xFF 0xFB is IAC
    // WILL, before the text; a raw one sends the text at once.
    std::string first;
  } cases[] = {
      {"", LineKind::kTelnet, "\xff\xfb\x00"},
      {":raw", LineKind::kRawSocket, "hi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    BoardPort board;
    ASSERT_TRUE(board.Listening());
    // On the heap, so that it can be destroyed in the middle of the test and its descriptor looked
    // at afterwards.
    auto driver =
        std::make_unique<PosixSerialDriver>(EnvOf({{"NIMB_COM1", board.Setting(c.ending)}}));
    // Init can connect before Accept is called, because the system completes the connection while
    // it waits in the listening socket's queue; no second thread is needed.
    ASSERT_EQ(driver->Init(0), kFossilSignature) << driver->InitFailure();
    EXPECT_EQ(driver->Kind(), c.kind);
    const int peer = board.Accept();
    ASSERT_GE(peer, 0);
    TransmitString(*driver, "hi");
    driver->Flush();
    EXPECT_EQ(ReadUpTo(peer, c.first.size()), c.first);
    // Read while the driver exists. Nothing is opened between its end and the check, so the number
    // cannot have been given out again.
    const int fd = driver->WaitDescriptor();
    driver.reset();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the door's own socket was left open";
    close(peer);
  }
}

TEST(LineSelectionConnection, HangingUpShutsTheConnectionDown) {
  BoardPort board;
  ASSERT_TRUE(board.Listening());
  // Raw, so that no telnet negotiation reaches the board and the end of the connection is the
  // first thing it reads.
  PosixSerialDriver driver(EnvOf({{"NIMB_COM1", board.Setting(":raw")}}));
  ASSERT_EQ(driver.Init(0), kFossilSignature) << driver.InitFailure();
  const int peer = board.Accept();
  ASSERT_GE(peer, 0);
  driver.SetDtr(false);
  EXPECT_FALSE(driver.Status() & kStatusCarrier);
  char byte = 0;
  // A read of 0 bytes is the end of the stream: the connection was shut down properly and not just
  // left idle.
  EXPECT_EQ(read(peer, &byte, 1), 0) << "the board sees the end of the connection";
  close(peer);
}

TEST(LineSelectionConnection, ABoardThatDoesNotListenIsARefusedConnection) {
  BoardPort gone;
  ASSERT_TRUE(gone.Listening());
  const std::string setting = gone.Setting();
  // Listening first and closing again gives a port number on which nothing listens any more, so
  // the connection is refused at once.
  gone.Close();
  PosixSerialDriver driver(EnvOf({{"NIMB_COM1", setting}}));
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.Kind(), LineKind::kNone);
  EXPECT_EQ(driver.InitFailure(), "NIMB_COM1=" + setting +
                                      ": connection refused: nothing listens on 127.0.0.1:" +
                                      std::to_string(gone.Port()) +
                                      "; the board must wait for the door on that port before it "
                                      "starts the door");
}

// A UTF-8 caller: the door's CP437 goes out as UTF-8, the caller's UTF-8 keys come in as CP437,
// a character split between two reads too; until it is whole no key is waiting.
TEST_F(LineSelectionDriver, AUtf8CallerGetsGlyphsAndTypesCp437) {
  // Raw, so that the bytes on the socket are the characters alone, with no telnet commands among
  // them.
  PosixSerialDriver driver(EnvOf({{"NIMB_COM1", StreamFd(":raw")}}));
  // Set before Init, so the conversion holds from the first byte.
  driver.SetCharset(CallerCharset::kUtf8);
  ASSERT_EQ(driver.Init(0), kFossilSignature);
  // Four CP437 glyphs around a colour sequence, 11 bytes in all. Each glyph takes three bytes in
  // UTF-8 and the seven of the sequence stay as they are, which makes 19. The 0x01 goes out as its
  // glyph, not as a control code.
  const std::string shown = "\xC9\xCD\x1B[1;33m\xDB\x01";
  TransmitString(driver, shown);
  driver.Flush();
  const std::string utf8 = "╔═\x1B[1;33m█☺";
  EXPECT_EQ(ReadUpTo(stream_[1], utf8.size()), utf8);

  // 0xC3 opens a two-byte character, so only "caf" can be delivered yet.
  ASSERT_EQ(write(stream_[1], "caf\xC3", 4), 4);
  EXPECT_EQ(ReceiveFromLine(driver, 3), "caf");
  driver.Refresh();
  EXPECT_FALSE(driver.Status() & kStatusDataWaiting) << "half a character is no key";
  ASSERT_EQ(write(stream_[1], "\xA9", 1), 1);
  // 0xC3 0xA9 is e acute, which is 0x82 in CP437.
  EXPECT_EQ(ReceiveFromLine(driver, 1), "\x82");

  // Taken again after a program, the line starts afresh: half a character is forgotten.
  ASSERT_EQ(write(stream_[1], "\xE2\x96", 2), 2);
  // The driver has to take the two bytes in before Deinit. Left in the socket, they would still be
  // there for the next Init and be joined to what follows.
  driver.Refresh();
  EXPECT_FALSE(driver.Status() & kStatusDataWaiting);
  driver.Deinit();
  ASSERT_EQ(driver.Init(0), kFossilSignature);
  // With the forgotten half, 0x91 would complete E2 96 91, the light shade, and 0xB0 would arrive
  // first. On its own it begins no character and is dropped, so x is the first key.
  ASSERT_EQ(write(stream_[1], "\x91x", 2), 2);
  EXPECT_EQ(ReceiveFromLine(driver, 1), "x");
}

}  // namespace
}  // namespace nimb
