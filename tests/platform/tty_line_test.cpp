// The caller on a real pty: the door opens the slave device by its path, as it would a serial
// port; the test holds the master, the caller's side.
#include "platform/posix/tty_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <future>
#include <string>
#include <thread>

#include "harness/line_io.h"

namespace nimb {
namespace {

using test::ReadUpTo;
using test::ReceiveFromLine;
using test::TransmitString;

using namespace std::string_literals;

// Only so that a broken line cannot hang the test run; nothing is timed.
constexpr int kGenerousMs = 5000;

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    std::array<char, 128> name{};
    if (ptsname_r(master_, name.data(), name.size()) == 0) slavePath_ = name.data();
  }
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

void WriteString(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    pollfd out{fd, POLLOUT, 0};
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    if (poll(&out, 1, kGenerousMs) <= 0) return;
  }
}

TEST(TtyLineOpen, AnswersTheSignatureOnlyForATerminal) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath().empty());
  char regular[] = "/tmp/zombrel_tty_line_XXXXXX";
  const int regularFd = mkstemp(regular);
  ASSERT_GE(regularFd, 0);
  close(regularFd);
  const struct {
    std::string path;
    std::uint16_t answer;
  } cases[] = {
      {pty.slavePath(), kFossilSignature},
      {"/nonexistent/ttyS0", 0},
      {"/dev/null", 0},  // a device, not a terminal
      {regular, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TtyLine line(c.path);
    EXPECT_EQ(line.Init(0), c.answer);
    EXPECT_EQ(line.WaitDescriptor() >= 0, c.answer == kFossilSignature);
    line.Deinit();
    EXPECT_EQ(line.WaitDescriptor(), -1);
  }
  unlink(regular);
}

class TtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty_.slavePath().empty());
    ASSERT_EQ(line_.Init(0), kFossilSignature);
  }

  PtyPair pty_;
  TtyLine line_{pty_.slavePath()};
};

TEST_F(TtyLineTest, APtyHasNoModemLinesAndHasCarrierWhileTheOtherSideIsThere) {
  EXPECT_FALSE(line_.HasModemLines());
  line_.Refresh();
  EXPECT_EQ(line_.Status(), kStatusCarrier | kStatusOutputEmpty);
}

// Every byte the line discipline would otherwise act on: CR and LF translation, the keys that
// signal, erase or end a line, and the top half of CP437. XON and XOFF are not among them: the
// device's flow control is kept as found, and a pty starts with IXON on.
TEST_F(TtyLineTest, BytesPassBothWaysUntranslatedAndUnechoed) {
  const std::string cases[] = {
      "\r"s,
      "\n"s,
      "\r\n"s,
      "\t"s,
      "\0"s,
      "\x03"s,
      "\x1c"s,
      "\x1a"s,
      "\x04"s,
      "\x7f"s,
      "\x15"s,
      "\x16"s,
      "\x17"s,
      "\x12"s,
      "\xff"s,
      "\x80\x9b\xfe"s,
      "Hello, sysop\r\n"s,
  };
  for (const auto& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    WriteString(pty_.master(), bytes);
    EXPECT_EQ(ReceiveFromLine(line_, bytes.size()), bytes);
    // An echo of the caller's bytes would arrive before the reply.
    const std::string reply = "<" + bytes + ">";
    TransmitString(line_, reply);
    line_.Flush();
    EXPECT_EQ(ReadUpTo(pty_.master(), reply.size()), reply);
  }
}

TEST_F(TtyLineTest, ReceivesMoreThanOneReadHoldsInOrder) {
  std::string sent;
  for (int i = 0; i < 3000; ++i) {
    const auto byte = static_cast<char>('A' + i % 26);
    sent += byte;
  }
  sent += "\xff\r\n"s;
  WriteString(pty_.master(), sent);
  EXPECT_EQ(ReceiveFromLine(line_, sent.size()), sent);
}

TEST_F(TtyLineTest, DataWaitingIsAnsweredExactlyWhileBytesRemain) {
  WriteString(pty_.master(), "ab");
  pollfd in{line_.WaitDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&in, 1, kGenerousMs), 1);
  line_.Refresh();
  std::string got;
  while (got.size() < 2 && (line_.Status() & kStatusDataWaiting)) {
    got += static_cast<char>(line_.Receive());
    if (got.size() < 2 && !(line_.Status() & kStatusDataWaiting)) {
      // The second byte may come in a later read: look at the line again.
      ASSERT_EQ(poll(&in, 1, kGenerousMs), 1);
      line_.Refresh();
    }
  }
  EXPECT_EQ(got, "ab");
  // Without a new look at the line, the kept word already says nothing waits.
  EXPECT_FALSE(line_.Status() & kStatusDataWaiting);
}

TEST_F(TtyLineTest, OutputEmptyOnceDrained) {
  line_.Refresh();
  TransmitString(line_, "hello");
  EXPECT_FALSE(line_.Status() & kStatusOutputEmpty) << "bytes are queued";
  line_.WaitDrained();
  EXPECT_TRUE(line_.Status() & kStatusOutputEmpty);
  EXPECT_EQ(ReadUpTo(pty_.master(), 5), "hello");

  // More than the send buffer holds goes out as it fills, and in order.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += static_cast<char>('a' + i % 26);
  TransmitString(line_, many);
  line_.WaitDrained();
  EXPECT_TRUE(line_.Status() & kStatusOutputEmpty);
  EXPECT_EQ(ReadUpTo(pty_.master(), many.size()), many);
}

TEST_F(TtyLineTest, PurgeDropsWhatIsQueued) {
  TransmitString(line_, "lost");
  line_.PurgeOutput();
  TransmitString(line_, "kept");
  line_.WaitDrained();
  EXPECT_EQ(ReadUpTo(pty_.master(), 4), "kept");
  TransmitString(line_, "!");
  line_.Flush();
  EXPECT_EQ(ReadUpTo(pty_.master(), 1), "!") << "nothing of the purged bytes came after";
}

TEST_F(TtyLineTest, CarrierIsLostWhenTheOtherSideCloses) {
  line_.Refresh();
  ASSERT_TRUE(line_.Status() & kStatusCarrier);
  pty_.CloseMaster();
  line_.Refresh();
  EXPECT_FALSE(line_.Status() & kStatusCarrier);
  // Sending to and draining a line that is gone come back.
  TransmitString(line_, "anyone?");
  line_.WaitDrained();
  EXPECT_FALSE(line_.Status() & kStatusCarrier);
}

TEST_F(TtyLineTest, LoweringDtrHangsUpTheOtherSide) {
  line_.SetDtr(false);
  EXPECT_FALSE(line_.Status() & kStatusCarrier);
  pollfd master{pty_.master(), POLLIN, 0};
  ASSERT_EQ(poll(&master, 1, kGenerousMs), 1);
  EXPECT_TRUE(master.revents & POLLHUP);
  char byte = 0;
  EXPECT_LE(read(pty_.master(), &byte, 1), 0);
  EXPECT_EQ(errno, EIO);
  // No carrier from then on, however often it is asked.
  line_.Refresh();
  EXPECT_FALSE(line_.Status() & kStatusCarrier);
  EXPECT_EQ(line_.WaitDescriptor(), -1);
}

TEST_F(TtyLineTest, ShareWithProgramClearsCloseOnExecAndNonBlockingForTheTime) {
  const int fd = line_.WaitDescriptor();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  line_.ShareWithProgram(true);
  EXPECT_FALSE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  line_.ShareWithProgram(false);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
}

TEST(TtyLineSettings, RawModeKeepsSpeedAndFlowControlAndDeinitSetsTheDeviceBack) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath().empty());
  // The test's own descriptor of the device, to see its settings.
  const int slave = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios found{};
  ASSERT_EQ(tcgetattr(slave, &found), 0);
  found.c_iflag |= IXON | IXOFF | IXANY | ICRNL;
  found.c_oflag |= OPOST | ONLCR;
  found.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  found.c_cflag |= CRTSCTS;
  cfsetispeed(&found, B2400);
  cfsetospeed(&found, B2400);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &found), 0);
  ASSERT_EQ(tcgetattr(slave, &found), 0);

  TtyLine line(pty.slavePath());
  ASSERT_EQ(line.Init(0), kFossilSignature);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  EXPECT_EQ(cfgetispeed(&raw), B2400);
  EXPECT_EQ(cfgetospeed(&raw), B2400);
  EXPECT_TRUE(raw.c_cflag & CRTSCTS);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | IXANY), static_cast<tcflag_t>(IXON | IXOFF | IXANY));
  EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), tcflag_t{0});
  EXPECT_EQ(raw.c_oflag & OPOST, tcflag_t{0});
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t{0});
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cflag & PARENB, tcflag_t{0});

  line.Deinit();
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_cflag, found.c_cflag);
  EXPECT_EQ(cfgetospeed(&after), B2400);
  EXPECT_EQ(after.c_cc[VMIN], found.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], found.c_cc[VTIME]);
  close(slave);
}

volatile std::sig_atomic_t askedToEnd = 0;
extern "C" void NoteEnd(int) {
  askedToEnd = 1;
}

// A signal while the caller does not read: the blocked send gives up, the rest is dropped and
// the line reports no carrier from then on.
TEST(TtyLineSignal, ASignalEndsABlockedSend) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath().empty());
  struct sigaction noting {};
  noting.sa_handler = NoteEnd;
  sigemptyset(&noting.sa_mask);
  noting.sa_flags = 0;  // no SA_RESTART, as the door installs its handlers
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &noting, &previous), 0);
  askedToEnd = 0;

  TtyLine line(pty.slavePath(), [] { return askedToEnd != 0; });
  ASSERT_EQ(line.Init(0), kFossilSignature);
  const pthread_t door = pthread_self();
  std::promise<void> sendEnded;
  std::atomic<bool> rescued{false};
  std::thread board([&, ended = sendEnded.get_future()] {
    pollfd master{pty.master(), POLLIN, 0};
    poll(&master, 1, kGenerousMs);  // the door has begun to send
    pthread_kill(door, SIGUSR1);
    if (ended.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      rescued = true;  // the send did not end: read it away so that the test can fail
      pty.CloseMaster();
    }
  });
  constexpr std::size_t kMany = 1 << 20;
  for (std::size_t i = 0; i < kMany; ++i) line.Transmit('x');
  line.WaitDrained();
  sendEnded.set_value();
  board.join();
  EXPECT_FALSE(rescued);
  EXPECT_TRUE(askedToEnd);
  EXPECT_FALSE(line.Status() & kStatusCarrier);
  if (!rescued) {
    std::size_t arrived = 0;
    std::array<char, 65536> chunk{};
    for (ssize_t n; (n = read(pty.master(), chunk.data(), chunk.size())) > 0;) {
      arrived += static_cast<std::size_t>(n);
    }
    EXPECT_LT(arrived, kMany);
  }
  line.Deinit();
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace nimb
