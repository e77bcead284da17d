// A terminal's mode taken and given back, on a real pty.
#include "platform/posix/terminal_mode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>

namespace nimb {
namespace {

// Holds both ends of a fresh pty, with the slave's untouched settings in found_ as the yardstick
// for each comparison. The setup order matters: the slave can be opened only after grantpt and
// unlockpt on the master. O_NOCTTY keeps the pty from becoming the test process's controlling
// terminal.
class TerminalModeOnAPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    std::array<char, 128> name{};
    ASSERT_EQ(ptsname_r(master_, name.data(), name.size()), 0);
    terminal_ = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal_, 0);
    found_ = *CurrentMode(terminal_);
    ASSERT_TRUE(found_.c_lflag & ICANON) << "a new pty is in line mode";
  }
  void TearDown() override {
    close(terminal_);
    close(master_);
  }
  bool LineMode() { return (CurrentMode(terminal_)->c_lflag & ICANON) != 0; }

  int master_ = -1;
  int terminal_ = -1;
  termios found_{};
};

TEST_F(TerminalModeOnAPty, IsTakenAndGivenBackAsFound) {
  TerminalMode mode;
  ASSERT_TRUE(mode.Take(terminal_, RawKeepingLineSettings));
  EXPECT_TRUE(mode.Taken());
  EXPECT_TRUE(mode.StillSet());
  EXPECT_FALSE(LineMode());
  mode.GiveBack();
  EXPECT_FALSE(mode.Taken());
  EXPECT_TRUE(SameMode(*CurrentMode(terminal_), found_));
  mode.GiveBack();  // once is enough
  EXPECT_TRUE(SameMode(*CurrentMode(terminal_), found_));
}

TEST_F(TerminalModeOnAPty, AModeAnotherOwnerSetMeanwhileStays) {
  TerminalMode mode;
  ASSERT_TRUE(mode.Take(terminal_, RawInputKeepingOutput));
  ASSERT_TRUE(SetMode(terminal_, FullyRaw(found_)));
  // Read back instead of reusing what FullyRaw returned, since tcsetattr reports success even when
  // only some of the changes took effect.
  const termios others = *CurrentMode(terminal_);
  EXPECT_FALSE(mode.StillSet());
  mode.GiveBackUnlessChanged();
  EXPECT_TRUE(SameMode(*CurrentMode(terminal_), others)) << "the other owner's mode stays";
  EXPECT_FALSE(mode.Taken());

  // Starts again from the found settings with the same TerminalMode object, so a mode that was
  // left alone can still be taken a second time.
  ASSERT_TRUE(SetMode(terminal_, found_));
  ASSERT_TRUE(mode.Take(terminal_, RawInputKeepingOutput));
  mode.GiveBackUnlessChanged();
  EXPECT_TRUE(SameMode(*CurrentMode(terminal_), found_)) << "unchanged: given back";
}

TEST_F(TerminalModeOnAPty, TheModesChangeWhatTheySay) {
  // Works on a copy: the terminal itself is not changed in this test, only the returned termios is
  // looked at.
  const termios line = RawKeepingLineSettings(found_);
  EXPECT_FALSE(line.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(line.c_oflag & OPOST);
  // CSIZE masks a field of several bits, so the whole field is compared with CS8 instead of
  // testing one bit.
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  const termios keys = RawInputKeepingOutput(found_);
  EXPECT_FALSE(keys.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(keys.c_oflag, found_.c_oflag) << "output as found";
}

TEST(TerminalMode, NoTerminalIsNotTaken) {
  // A pipe end is a valid descriptor without terminal settings, so reading its mode fails and Take
  // must leave nothing to give back.
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  TerminalMode mode;
  EXPECT_FALSE(mode.Take(ends[0], RawKeepingLineSettings));
  EXPECT_FALSE(mode.Taken());
  EXPECT_FALSE(mode.StillSet());
  mode.GiveBack();
  EXPECT_FALSE(CurrentMode(ends[0]));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace nimb
