// The caller on the door's standard input and output, here on other descriptors: real pipes,
// and a real pty for a terminal.
#include "platform/posix/stdio_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "harness/line_io.h"

namespace nimb {
namespace {

using test::ReadUpTo;
using test::ReceiveFromLine;
using test::TransmitString;

using namespace std::string_literals;

struct Pipe {
  Pipe() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  int read = -1;
  int write = -1;
};

void WriteString(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The caller's keys come through `in`, what the door sends goes into `out`.
class StdioLineOnPipes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(line_.Init(0), kFossilSignature); }

  Pipe in_;
  Pipe out_;
  StdioLine line_{in_.read, out_.write};
};

TEST_F(StdioLineOnPipes, BytesPassBothWaysUnchanged) {
  const std::string bytes = "\r\n\xff\0\x1b[0m\r"s;
  WriteString(in_.write, bytes);
  EXPECT_EQ(ReceiveFromLine(line_, bytes.size()), bytes);
  TransmitString(line_, bytes);
  line_.Flush();
  EXPECT_EQ(ReadUpTo(out_.read, bytes.size()), bytes);
  EXPECT_EQ(line_.WaitDescriptor(), in_.read);
}

TEST_F(StdioLineOnPipes, EndOfInputIsALostCarrier) {
  line_.Refresh();
  ASSERT_TRUE(line_.Status() & kStatusCarrier);
  WriteString(in_.write, "last");
  in_.CloseWrite();
  EXPECT_EQ(ReceiveFromLine(line_, 5), "last");
  line_.Refresh();
  EXPECT_FALSE(line_.Status() & kStatusCarrier);
}

// The caller's side closed while the door had keys it had not read yet: the end shows at the
// next look, and the keys that came before it can still be read.
TEST_F(StdioLineOnPipes, EndOfInputIsALostCarrierEvenWithKeysUnread) {
  const std::string keys(3000, 'x');
  WriteString(in_.write, keys);
  line_.Refresh();
  ASSERT_TRUE(line_.Status() & kStatusDataWaiting);
  EXPECT_TRUE(line_.Status() & kStatusCarrier);
  in_.CloseWrite();
  line_.Receive();
  line_.Refresh();
  EXPECT_FALSE(line_.Status() & kStatusCarrier) << "the end of input was not seen";
  EXPECT_EQ(ReceiveFromLine(line_, keys.size()), keys.substr(1));
}

// The caller's reader went away after the door had written: nothing more is written, and the
// output that can never drain does not hold the door.
TEST_F(StdioLineOnPipes, AReaderThatWentAwayIsALostCarrierAtOnce) {
  TransmitString(line_, "unread");
  line_.Flush();
  out_.CloseRead();
  line_.Refresh();
  EXPECT_FALSE(line_.Status() & kStatusCarrier);
  line_.WaitDrained();
  EXPECT_FALSE(line_.Status() & kStatusCarrier);
}

TEST_F(StdioLineOnPipes, ABrokenOutputPipeIsALostCarrier) {
  // The door ignores SIGPIPE; so does this test while it breaks the pipe.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  out_.CloseRead();
  TransmitString(line_, "hello?");
  line_.WaitDrained();
  EXPECT_FALSE(line_.Status() & kStatusCarrier);
  std::signal(SIGPIPE, previous);
}

TEST_F(StdioLineOnPipes, OutputEmptyOnceTheReaderHasTakenEverything) {
  line_.Refresh();
  EXPECT_TRUE(line_.Status() & kStatusOutputEmpty);
  TransmitString(line_, "hello");
  line_.Flush();
  line_.Refresh();
  EXPECT_FALSE(line_.Status() & kStatusOutputEmpty) << "the pipe holds it";
  EXPECT_EQ(ReadUpTo(out_.read, 5), "hello");
  line_.WaitDrained();
  EXPECT_TRUE(line_.Status() & kStatusOutputEmpty);
}

TEST(StdioLineOpen, InitAnswersZeroWhenAnEndIsNotOpen) {
  Pipe pipe;
  const int closed = dup(pipe.read);
  ASSERT_GE(closed, 0);
  close(closed);
  const struct {
    const char* what;
    int in;
    int out;
  } cases[] = {{"input", closed, pipe.write}, {"output", pipe.read, closed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StdioLine line(c.in, c.out);
    EXPECT_EQ(line.Init(0), 0);
    EXPECT_EQ(line.WaitDescriptor(), -1);
  }
}

// The board started the door on a terminal: the test holds the pty master as the caller.
class StdioLineOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    std::array<char, 128> name{};
    ASSERT_EQ(ptsname_r(master_, name.data(), name.size()), 0);
    terminal_ = open(name.data(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_, 0);
    ASSERT_EQ(tcgetattr(terminal_, &found_), 0);
    found_.c_iflag |= ICRNL | IXON;
    found_.c_oflag |= OPOST | ONLCR;
    found_.c_lflag |= ICANON | ECHO | ISIG;
    cfsetispeed(&found_, B9600);
    cfsetospeed(&found_, B9600);
    ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &found_), 0);
    ASSERT_EQ(tcgetattr(terminal_, &found_), 0);
  }
  void TearDown() override {
    if (terminal_ >= 0) close(terminal_);
    if (master_ >= 0) close(master_);
  }

  int master_ = -1;
  int terminal_ = -1;
  termios found_{};
};

TEST_F(StdioLineOnATerminal, IsRawWhileOpenAndSetBackOnDeinit) {
  StdioLine line(terminal_, terminal_);
  ASSERT_EQ(line.Init(0), kFossilSignature);
  termios raw{};
  ASSERT_EQ(tcgetattr(terminal_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{0});
  EXPECT_EQ(raw.c_iflag & ICRNL, tcflag_t{0});
  EXPECT_EQ(raw.c_oflag & OPOST, tcflag_t{0});
  EXPECT_EQ(raw.c_iflag & IXON, static_cast<tcflag_t>(IXON)) << "flow control as found";
  EXPECT_EQ(cfgetospeed(&raw), B9600);

  WriteString(master_, "a\r\xff");
  EXPECT_EQ(ReceiveFromLine(line, 3), "a\r\xff");
  TransmitString(line, "<\n>");
  line.Flush();
  EXPECT_EQ(ReadUpTo(master_, 3), "<\n>") << "no echo, no CR added";

  line.Deinit();
  termios after{};
  ASSERT_EQ(tcgetattr(terminal_, &after), 0);
  EXPECT_EQ(after.c_iflag, found_.c_iflag);
  EXPECT_EQ(after.c_oflag, found_.c_oflag);
  EXPECT_EQ(after.c_lflag, found_.c_lflag);
  EXPECT_EQ(after.c_cflag, found_.c_cflag);
  EXPECT_EQ(after.c_cc[VMIN], found_.c_cc[VMIN]);
}

TEST_F(StdioLineOnATerminal, AHungUpTerminalIsALostCarrier) {
  StdioLine line(terminal_, terminal_);
  ASSERT_EQ(line.Init(0), kFossilSignature);
  line.Refresh();
  ASSERT_TRUE(line.Status() & kStatusCarrier);
  close(master_);
  master_ = -1;
  line.Refresh();
  EXPECT_FALSE(line.Status() & kStatusCarrier);
}

}  // namespace
}  // namespace nimb
