// The one write-all of the POSIX backends on real pipes and sockets: how each write ends.
#include "platform/posix/descriptor_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace nimb::posix_io {
namespace {

struct Pipe {
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  // Owns both ends. A test that closes an end itself must set the field to -1, or this would close
  // the number a second time, when it may already belong to another descriptor.
  ~Pipe() {
    close(read);
    close(write);
  }
  int read = -1;
  int write = -1;
};

TEST(WriteAll, EverythingArrivesWhileTheReaderKeepsUp) {
  Pipe pipe;
  // Non-blocking, so that WriteAll meets a full pipe and has to wait for the reader itself instead
  // of sleeping inside write().
  SetStatusFlag(pipe.write, O_NONBLOCK, true);
  const std::string bytes(1 << 20, 'z');  // many times what the pipe holds
  std::string got;
  std::thread reader([&] {
    char chunk[65536];
    for (ssize_t n; (n = ::read(pipe.read, chunk, sizeof chunk)) > 0;) got.append(chunk, n);
  });
  EXPECT_EQ(WriteAll(pipe.write, bytes.data(), bytes.size()), WriteEnd::kWritten);
  // The reader's loop runs until end of file, which comes once the write end is closed; joining
  // first would hang.
  close(pipe.write);
  pipe.write = -1;
  reader.join();
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, AFullDescriptorEndsTheWriteWhenAskedOrAfterTheStallLimit) {
  const std::string bytes(1 << 20, 'z');
  {
    Pipe pipe;
    SetStatusFlag(pipe.write, O_NONBLOCK, true);
    int asked = 0;
    // The first question is answered no and the second yes, since ++asked gives 1, then 2.
    const WritePatience patience{[&] { return ++asked > 1; }};
    EXPECT_EQ(WriteAll(pipe.write, bytes.data(), bytes.size(), patience), WriteEnd::kGaveUp);
    EXPECT_EQ(asked, 2) << "asked before each write: the second finds the pipe full";
  }
  {
    Pipe pipe;
    SetStatusFlag(pipe.write, O_NONBLOCK, true);
    EXPECT_EQ(WriteAll(pipe.write, bytes.data(), bytes.size(), {{}, 1}), WriteEnd::kGaveUp);
  }
}

TEST(WriteAll, AVanishedReaderIsABrokenWrite) {
  Pipe pipe;
  close(pipe.read);
  pipe.read = -1;
  // write() on a pipe has no per-call way to hold back SIGPIPE, so it is ignored for the process
  // and the old handling put back afterwards.
  const auto previous = signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(WriteAll(pipe.write, "x", 1), WriteEnd::kBroken);
  signal(SIGPIPE, previous);
}

// With SIGPIPE at its default a write without MSG_NOSIGNAL would end this test program.
TEST(WriteAll, ASocketsVanishedPeerIsABrokenWriteAndNoSignal) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  close(pair[1]);
  const auto previous = signal(SIGPIPE, SIG_DFL);
  EXPECT_EQ(WriteAll(pair[0], "x", 1, {{}, -1, true}), WriteEnd::kBroken);
  signal(SIGPIPE, previous);
  close(pair[0]);
}

TEST(DescriptorFlags, AreSetAndClearedAsAsked) {
  Pipe pipe;
  SetStatusFlag(pipe.read, O_NONBLOCK, true);
  EXPECT_TRUE(HasStatusFlag(pipe.read, O_NONBLOCK));
  SetStatusFlag(pipe.read, O_NONBLOCK, false);
  EXPECT_FALSE(HasStatusFlag(pipe.read, O_NONBLOCK));
  SetDescriptorFlag(pipe.read, FD_CLOEXEC, false);
  EXPECT_FALSE(fcntl(pipe.read, F_GETFD) & FD_CLOEXEC);
  SetDescriptorFlag(pipe.read, FD_CLOEXEC, true);
  EXPECT_TRUE(fcntl(pipe.read, F_GETFD) & FD_CLOEXEC);
  // fcntl fails with -1 here, which has every bit set; a plain mask would report the flag as set.
  EXPECT_FALSE(HasStatusFlag(-1, O_NONBLOCK));
}

}  // namespace
}  // namespace nimb::posix_io
