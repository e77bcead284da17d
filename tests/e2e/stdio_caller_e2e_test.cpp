// The built program with the caller on its standard input and output (pipes), the way a board
// that runs doors over stdio starts it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "harness/door_site.h"
#include "harness/process.h"
#include "harness/wait.h"

namespace nimb::test {
namespace {

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1}
})";

// Before the main screen the door clears the screen twice and waits until the caller has read
// everything; the main screen ends with the corner of its box.
constexpr std::string_view kClearScreen = "\x1B[2J";
constexpr std::string_view kEndOfMainScreen = "\xCD\xBC";

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void CloseEnd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

class StdioCallerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    site.InstallDoor();
    site.MakeBoard(kBoard);
    ASSERT_EQ(pipe2(toDoor_, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromDoor_, O_CLOEXEC), 0);
  }
  void TearDown() override {
    door_.reset();
    for (int* fd : {&toDoor_[0], &toDoor_[1], &fromDoor_[0], &fromDoor_[1]}) CloseEnd(*fd);
  }

  // Starts the door with the pipes as its standard input and output.
  void StartDoor() {
    ProcessOptions options;
    options.standardInput = toDoor_[0];
    options.standardOutput = fromDoor_[1];
    door_ = site.StartDoor("stdio", options);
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
    ASSERT_TRUE(Eventually([&] { return Unread().find(kEndOfMainScreen) != std::string::npos; }))
        << "the main screen was not written";
  }

  // Reads what the door writes until `enough` holds.
  bool ReadUntil(const std::function<bool(const std::string&)>& enough) {
    const Deadline deadline;
    std::string got;
    while (!enough(got)) {
      pollfd ready{fromDoor_[0], POLLIN, 0};
      if (poll(&ready, 1, deadline.MillisecondsLeft()) <= 0) return false;
      std::array<char, 4096> bytes{};
      const ssize_t n = read(fromDoor_[0], bytes.data(), bytes.size());
      if (n <= 0) return false;
      got.append(bytes.data(), static_cast<std::size_t>(n));
    }
    return true;
  }

  // What the door has written and nobody has read, looked at without taking it (tee(2)).
  std::string Unread() {
    int scratch[2];
    if (pipe2(scratch, O_NONBLOCK | O_CLOEXEC) != 0) return {};
    const ssize_t copied = tee(fromDoor_[0], scratch[1], 1 << 16, SPLICE_F_NONBLOCK);
    std::string bytes(copied > 0 ? static_cast<std::size_t>(copied) : 0, '\0');
    if (copied > 0) {
      bytes.resize(static_cast<std::size_t>(read(scratch[0], bytes.data(), bytes.size())));
    }
    close(scratch[0]);
    close(scratch[1]);
    return bytes;
  }

  // The door noticed that nobody is there: it ended by itself, through its shut-down, with the
  // lost carrier in the board's log.
  void ExpectALostCarrier(const char* what) {
    const ProcessResult result = door_->Wait();
    EXPECT_FALSE(result.timedOut) << what;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_NE(site.BoardFile("RA.LOG").find("Carrier lost."), std::string::npos)
        << site.BoardFile("RA.LOG");
  }

  DoorSite site;
  std::unique_ptr<ChildProcess> door_;
  int toDoor_[2] = {-1, -1};
  int fromDoor_[2] = {-1, -1};
};

// The caller typed ahead, read the start and left the main screen unread: the door waits at the
// end of the screen for it to be read. Then the caller goes away, or only its input ends (the
// board still holds the other end of the output): the door notices at once that nobody is there.
TEST_F(StdioCallerEndToEnd, ACallerWhoGoesAwayWithKeysAndOutputUnreadIsALostCarrier) {
  ASSERT_NO_FATAL_FAILURE(LeaveAtTheEndOfTheMainScreen());
  CloseEnd(toDoor_[1]);
  CloseEnd(fromDoor_[0]);
  ExpectALostCarrier("the door never noticed that the caller had gone");
}

TEST_F(StdioCallerEndToEnd, TheEndOfTheCallersInputIsALostCarrierWithOutputUnread) {
  ASSERT_NO_FATAL_FAILURE(LeaveAtTheEndOfTheMainScreen());
  CloseEnd(toDoor_[1]);
  ExpectALostCarrier("the door never noticed that the caller's input had ended");
}

}  // namespace
}  // namespace nimb::test
