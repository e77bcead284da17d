// ALT-J in the real program at the sysop's terminal (a tmux pane): a shell there, and back to
// the door with its screen and status line; the caller on a pty is told both ways.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

TEST(ShellTmux, AltJOpensAShellAndExitReturnsToTheDoor) {
  TmuxSession tmux;
  if (!tmux.Available()) GTEST_SKIP() << "tmux is not installed";
  std::string pattern = (fs::temp_directory_path() / "zombrel-shell-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::copy(fs::path(SOURCE_ROOT) / "share", root / "door", fs::copy_options::recursive);
  std::ofstream(root / "board.json") << R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8,
                 "LanguageNumber": 1},
    "dorinfo": {"ComPort": 1}
  })";
  const fs::path board = root / "board";
  ASSERT_EQ(RunProcess({NIMBTOOL_BINARY, "mkboard", board.string(), "--from",
                        (root / "board.json").string()},
                       {})
                .code,
            0);
  // The sample language file, which words the shell texts.
  ASSERT_EQ(RunProcess({NIMBTOOL_BINARY, "ral", "build",
                        (fs::path(SOURCE_ROOT) / "share/ENGLISH.TXT").string(),
                        (board / "ENGLISH.RAL").string()},
                       {})
                .code,
            0);

  // The caller on a pty, reading everything the door sends.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::string received;
  std::thread caller([&] {
    char buffer[4096];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) {
        usleep(10000);
        continue;
      }
      std::lock_guard lock(mutex);
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  auto callerSaw = [&](const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      {
        std::lock_guard lock(mutex);
        if (received.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };

  const std::string command =
      "NIMB_DRIVE_C=" + board.string() + " NIMB_DOORDIR=" + (root / "door").string() +
      " NIMB_COM1=" + ptsname(master) +
      " NIMB_SPEAKER=off SHELL=/bin/sh PS1='shell> ' " ZOMBREL_BINARY "; sleep 30";
  ASSERT_TRUE(tmux.Start(board.string(), command));
  auto rows = tmux.RowsOnceShown("zOMBREL pAGER v1.2b", 23);
  ASSERT_NE(rows[23].find("zOMBREL pAGER v1.2b"), std::string::npos) << rows[23];

  tmux.Keys({"M-j"});
  rows = tmux.RowsOnceShown("shell>");
  tmux.Keys({"-l", "echo inside-the-shell"});
  tmux.Keys({"Enter"});
  // The command's output on a row of its own (the typed command line shows the words first).
  bool inShell = false;
  for (int tries = 0; tries < 100 && !inShell; ++tries) {
    for (const auto& row : tmux.Rows()) inShell = inShell || row.rfind("inside-the-shell", 0) == 0;
    if (!inShell) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(inShell) << "the shell's output did not show";
  EXPECT_TRUE(callerSaw("Sysop has shelled to the command line, please wait ...")) << [&] {
    std::lock_guard lock(mutex);
    return received.substr(received.size() > 400 ? received.size() - 400 : 0);
  }();

  tmux.Keys({"-l", "exit"});
  tmux.Keys({"Enter"});
  // Back in the door: its screen (the return text scrolls it a little) and the status line.
  rows = tmux.RowsOnceShown("zOMBREL pAGER v1.2b", 23);
  EXPECT_NE(rows[23].find("zOMBREL pAGER v1.2b"), std::string::npos) << rows[23];
  bool boxShown = false;
  for (int i = 0; i < 23; ++i)
    boxShown = boxShown || rows[i].find("rEASON fOR cHAT") != std::string::npos;
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(
      std::count_if(rows.begin(), rows.end(),
                    [](const std::string& row) { return row.find("shell>") != std::string::npos; }),
      0);
  EXPECT_TRUE(callerSaw("Sysop has returned."));

  // The caller ends the door with an empty reason.
  [[maybe_unused]] const ssize_t w = write(master, "\r", 1);
  for (int i = 0; i < 100 && !fs::exists(board / "RA.LOG"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  done = true;
  caller.join();
  close(master);
  fs::remove_all(root);
}

}  // namespace
}  // namespace nimb::test
