// ALT-J without a sysop terminal: there is nowhere to open the shell, so none is started and the
// caller hears nothing of it; the local screen says why.
#include <gtest/gtest.h>

#include <string>

#include "harness/commands_rig.h"

namespace nimb::test {
namespace {

std::string LocalScreenText(const CommandsRig& door) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(door.Video.At(column, row).character);
    }
  }
  return text;
}

TEST(ShellWithoutTerminal, IsRefusedWithALocalNotice) {
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "a sysop terminal" : "no sysop terminal");
    CommandsRig t;
    t.sim.os.sysopTerminal = terminal;
    std::string local;
    t.RunCall([&](CommandsRig& d) {
      d.Language.ShellLeaveText = "\r\nLEAVING\r\n";
      d.DosShell.Run();
      local = LocalScreenText(d);
    });
    EXPECT_EQ(t.sim.os.ProgramRuns().size(), terminal ? 1u : 0u);
    EXPECT_EQ(t.Sent().find("LEAVING") != std::string::npos, terminal);
    EXPECT_EQ(local.find("No sysop terminal: the shell is not opened.") != std::string::npos,
              !terminal);
  }
}

}  // namespace
}  // namespace nimb::test
