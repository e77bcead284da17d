// The real program at the sysop's terminal (a tmux pane) and what reaches that terminal: the
// start-up messages, which are also copied to stderr, drawn once by the local screen and
// following plainly after it; and NIMB_CONSOLE=tty for a door without a controlling terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The three language messages of a start-up that finds no .RAL file at all.
const std::vector<std::string> kLanguageMessages = {
    "Unable to use requested .RAL file. Trying language 1.",
    "Unable to use language 1. Trying ENGLISH.RAL",
    "WARNING: Unable to open any .RAL file. Some text may be suppressed!",
};
constexpr const char* kBanner = "zOMBREL pAGER v1.2b";

bool Eventually(const std::function<bool()>& holds) {
  for (int tries = 0; tries < 200; ++tries) {
    if (holds()) return true;
    std::this_thread::sleep_for(25ms);
  }
  return holds();
}

// A local caller's board without any language file; the door in the pane.
class SysopTerminalTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_.Available()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "zombrel-sysop-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::copy(fs::path(SOURCE_ROOT) / "share", root_ / "door", fs::copy_options::recursive);
    std::ofstream(root_ / "board.json") << R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
      "exitinfo": {"UserName": "Sysop Test", "BaudRate": 0, "Attribute1": 8},
      "languages": null
    })";
    ASSERT_EQ(
        RunProcess({NIMBTOOL_BINARY, "mkboard", Board(), "--from", (root_ / "board.json").string()},
                   {})
            .code,
        0);
  }
  void TearDown() override {
    // A door in a session of its own outlives the pane's; it is ended by its process id.
    std::ifstream pidFile(root_ / "door.pid");
    if (int pid = 0; pidFile >> pid && pid > 0) kill(pid, SIGTERM);
    if (!root_.empty()) fs::remove_all(root_);
  }

  std::string Board() const { return (root_ / "board").string(); }
  // `program` started in the pane with the door's environment; the pane stays after it ends.
  bool StartInPane(const std::string& program) {
    return tmux_.Start(Board(), "NIMB_DRIVE_C=" + Board() +
                                    " NIMB_DOORDIR=" + (root_ / "door").string() +
                                    " NIMB_SPEAKER=off " + program + "; sleep 30");
  }

  // The rows from the top down to the last that is not blank.
  std::vector<std::string> Shown() {
    auto rows = tmux_.Rows();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  std::string Dump() {
    std::string all;
    for (const auto& row : tmux_.Rows()) all += row + "\n";
    return all;
  }

  // The sysop answers the reason prompt with Enter (no reason: the door ends) and the door
  // gives the terminal back.
  void EndTheDoor() {
    ASSERT_TRUE(Eventually([&] { return tmux_.Rows()[17].find("........") != std::string::npos; }))
        << Dump();
    tmux_.Keys({"Enter"});
    ASSERT_TRUE(Eventually([&] { return tmux_.Query("#{alternate_on}") == "0"; }))
        << "the door did not end";
  }

  TmuxSession tmux_;
  fs::path root_;
};

// The messages are on the local screen, row by row as the caller sees them, and nothing else
// is: their copies for stderr, which is this terminal, wait until the door has given it back
// and then follow plainly.
TEST_F(SysopTerminalTmux, StartUpMessagesAreDrawnOnceAndFollowPlainlyAfterTheDoor) {
  ASSERT_TRUE(StartInPane(ZOMBREL_BINARY));
  EXPECT_TRUE(Eventually([&] { return Shown() == kLanguageMessages; })) << "while the door runs:\n"
                                                                        << Dump();
  ASSERT_NO_FATAL_FAILURE(EndTheDoor());
  EXPECT_TRUE(Eventually([&] { return Shown() == kLanguageMessages; })) << "after the door:\n"
                                                                        << Dump();
}

// Started in a session of its own, the door has no controlling terminal: NIMB_CONSOLE=tty says
// so and takes the terminal on its standard streams, drawing there and reading the keys there.
TEST_F(SysopTerminalTmux, TtyWithoutAControllingTerminalTakesTheOneOnStdio) {
  ASSERT_TRUE(StartInPane("NIMB_CONSOLE=tty setsid -w sh -c 'echo $$ >" +
                          (root_ / "door.pid").string() + "; exec " ZOMBREL_BINARY "'"));
  EXPECT_TRUE(Eventually([&] { return tmux_.Rows()[23].find(kBanner) != std::string::npos; }))
      << "nothing drawn:\n"
      << Dump();
  ASSERT_NO_FATAL_FAILURE(EndTheDoor());
  // Said before the door took the terminal (on two rows), and the start-up messages after it.
  const std::string note =
      "NIMB_CONSOLE=tty: no controlling terminal; the terminal on standard input and output is "
      "used.";
  std::vector<std::string> said = {note.substr(0, 80), note.substr(80)};
  said.insert(said.end(), kLanguageMessages.begin(), kLanguageMessages.end());
  EXPECT_TRUE(Eventually([&] { return Shown() == said; })) << Dump();
}

// Without a controlling terminal or any other, NIMB_CONSOLE=tty says that nothing is drawn.
TEST(SysopTerminalChoice, TtyWithNoTerminalAtAllSaysSo) {
  std::string pattern = (fs::temp_directory_path() / "zombrel-noterm-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  ProcessOptions options;
  options.directory = pattern;  // no board: the door ends at once
  options.env = {{"NIMB_CONSOLE", "tty"}, {"NIMB_SPEAKER", "off"}};
  const auto result = RunProcess({"/usr/bin/setsid", "-w", ZOMBREL_BINARY}, options);
  fs::remove_all(pattern);
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.err.find("NIMB_CONSOLE=tty: no controlling terminal; nothing is drawn and no "
                            "keys are read.\n"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace nimb::test
