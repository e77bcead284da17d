// The real program at the sysop's terminal (a tmux pane): the screens drawn, the status line on
// rows 24 and 25, its pages switched with the function keys, the reason typed at the keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgramTmux, StatusLinePagesAndTheReasonAtTheSysopsKeyboard) {
  TmuxSession tmux;
  if (!tmux.Available()) GTEST_SKIP() << "tmux is not installed";
  std::string pattern = (fs::temp_directory_path() / "zombrel-tmux-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::copy(fs::path(SOURCE_ROOT) / "share", root / "door", fs::copy_options::recursive);
  std::ofstream(root / "board.json") << R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Sysop Test", "Handle": "ST", "BaudRate": 0, "Attribute1": 8}
  })";
  ASSERT_EQ(RunProcess({NIMBTOOL_BINARY, "mkboard", (root / "board").string(), "--from",
                        (root / "board.json").string()},
                       {})
                .code,
            0);
  const std::string command = "NIMB_DRIVE_C=" + (root / "board").string() +
                              " NIMB_DOORDIR=" + (root / "door").string() +
                              " NIMB_SPEAKER=off " ZOMBREL_BINARY "; sleep 30";
  ASSERT_TRUE(tmux.Start((root / "board").string(), command));

  // The pager's banner is the help page of the status line, on rows 24 and 25.
  auto rows = tmux.RowsOnceShown("zOMBREL pAGER v1.2b", 23);
  EXPECT_NE(rows[23].find("[───══[vORNAX^sET zOMBREL pAGER v1.2b]══───]"), std::string::npos)
      << rows[23];
  EXPECT_NE(rows[24].find("cODED bY pRAXUS & jUN7"), std::string::npos) << rows[24];
  // The main screen above it, with its box.
  EXPECT_NE(rows[0].find("╔═"), std::string::npos) << rows[0];

  // F1: the caller's page shows the name.
  tmux.Keys({"F1"});
  rows = tmux.RowsOnceShown("Sysop Test", 23);
  EXPECT_NE(rows[23].find("Sysop Test"), std::string::npos) << rows[23];
  // F10: the rows are free.
  tmux.Keys({"F10"});
  for (int i = 0; i < 50 && tmux.Rows()[23].find("Sysop Test") != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  rows = tmux.Rows();
  EXPECT_EQ(rows[23].find("Sysop Test"), std::string::npos) << rows[23];

  // The reason typed at the keyboard, once its field is drawn (keys typed while the main
  // screen is still being shown are read and dropped at its end), reaches the logs.
  rows = tmux.RowsOnceShown("........", 17);
  ASSERT_NE(rows[17].find("........"), std::string::npos) << rows[17];
  tmux.Keys({"-l", "need a hand"});
  tmux.Keys({"Enter"});
  std::string log;
  for (int i = 0; i < 100 && log.find("need a hand") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(root / "door/ZOMB.LOG");
    std::ostringstream text;
    text << in.rdbuf();
    log = text.str();
  }
  EXPECT_NE(log.find("REASON ENTERED FOR CHAT: need a hand\r\n"), std::string::npos) << log;
  fs::remove_all(root);
}

}  // namespace
}  // namespace nimb::test
