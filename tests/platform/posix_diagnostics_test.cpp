// Lines for the sysop's log reader (stderr): written at once, or held while the local screen is
// drawn on the terminal stderr is, and then written in order. stderr is a pipe here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_os.h"

namespace nimb {
namespace {

class PosixDiagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    reader_ = ends[0];
    savedStderr_ = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
  }
  void TearDown() override {
    dup2(savedStderr_, STDERR_FILENO);
    close(savedStderr_);
    close(reader_);
  }
  std::string Written() {
    std::string text;
    char bytes[65536];
    for (ssize_t n; (n = read(reader_, bytes, sizeof bytes)) > 0;) text.append(bytes, n);
    return text;
  }

  PosixOs os_;
  int reader_ = -1;
  int savedStderr_ = -1;
};

TEST_F(PosixDiagnostics, HeldLinesFollowInOrderOnceLetGo) {
  os_.WriteDiagnostic("before");
  EXPECT_EQ(Written(), "before\n");
  os_.HoldDiagnostics(true);
  os_.WriteDiagnostic("one");
  os_.WriteDiagnostic("two");
  EXPECT_EQ(Written(), "") << "held while the screen is drawn there";
  os_.HoldDiagnostics(false);
  EXPECT_EQ(Written(), "one\ntwo\n");
  os_.WriteDiagnostic("after");
  EXPECT_EQ(Written(), "after\n");
}

TEST_F(PosixDiagnostics, OnlySoManyLinesAreHeld) {
  os_.HoldDiagnostics(true);
  for (std::size_t i = 0; i < PosixOs::kHeldDiagnostics + 50; ++i) {
    os_.WriteDiagnostic("line " + std::to_string(i));
  }
  os_.HoldDiagnostics(false);
  const std::string written = Written();
  EXPECT_NE(written.find("line 0\n"), std::string::npos);
  EXPECT_NE(written.find("line " + std::to_string(PosixOs::kHeldDiagnostics - 1) + "\n"),
            std::string::npos);
  EXPECT_EQ(written.find("line " + std::to_string(PosixOs::kHeldDiagnostics) + "\n"),
            std::string::npos);
}

}  // namespace
}  // namespace nimb
