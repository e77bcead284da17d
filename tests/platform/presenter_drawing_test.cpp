// When the presenter says it draws on the terminal: from taking it to giving it back, around a
// program that borrows it, and until the end. A real pty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/posix/terminal_presenter.h"
#include "support/video_buffer.h"

namespace nimb {
namespace {

TEST(PresenterDrawing, IsToldFromTakingTheTerminalToGivingItBack) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::array<char, 128> name{};
  ASSERT_EQ(ptsname_r(master, name.data(), name.size()), 0);
  std::string told;
  {
    TerminalPresenter presenter(open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    presenter.TellWhenDrawing([&](bool drawing) { told += drawing ? '+' : '-'; });
    EXPECT_EQ(told, "") << "not taken before the first frame";
    const VideoBuffer buffer;
    presenter.Present(buffer, true);
    presenter.Present(buffer, true);
    EXPECT_EQ(told, "+");
    presenter.Suspend();
    EXPECT_EQ(told, "+-");
    presenter.Resume();
    EXPECT_EQ(told, "+-+");
  }
  EXPECT_EQ(told, "+-+-") << "given back at the end";
  close(master);
}

}  // namespace
}  // namespace nimb
