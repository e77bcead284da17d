// The chat in the real program: the caller on a pty with libvterm as its terminal, the sysop at
// a tmux pane. ALT-C opens the chat, both sides type, ESC ends it, and both terminals show again
// what they showed before; the line chat of a plain caller writes a capture file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "harness/caller_screen.h"
#include "harness/process.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

class ChatTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux.Available()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "zombrel-chat-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::copy(fs::path(SOURCE_ROOT) / "share", root / "door", fs::copy_options::recursive);
  }
  void TearDown() override {
    done = true;
    if (reader.joinable()) reader.join();
    if (master >= 0) close(master);
    if (!root.empty()) fs::remove_all(root);
  }

  // Makes the board for a caller with these ExitInfo attributes and starts the door at the tmux
  // pane, the caller on a pty; returns once the reason prompt has reached the caller.
  void Start(int attribute1, const std::string& externalChat = "") {
    std::ofstream(root / "board.json") << R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "ChatTitle": "Sysop's Chat",
                 "ExternalChatCommand": ")"
                                       << externalChat << R"("},
      "exitinfo": {"UserName": "Jane Caller", "BaudRate": 19200, "Attribute1": )"
                                       << attribute1 << R"(},
      "dorinfo": {"ComPort": 1}
    })";
    board = root / "board";
    ASSERT_EQ(RunProcess({NIMBTOOL_BINARY, "mkboard", board.string(), "--from",
                          (root / "board.json").string()},
                         {})
                  .code,
              0);
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    reader = std::thread([this] { ReadLine(); });
    const std::string command =
        "NIMB_DRIVE_C=" + board.string() + " NIMB_DOORDIR=" + (root / "door").string() +
        " NIMB_COM1=" + ptsname(master) + " NIMB_SPEAKER=off " + ZOMBREL_BINARY;
    ASSERT_TRUE(tmux.Start(board.string(), command));
    ASSERT_TRUE(Eventually([&] {
      const std::string got = Received();
      const auto screen = got.find("rEASON fOR cHAT");
      return screen != std::string::npos && got.find("........", screen) != std::string::npos;
    })) << Received();
    ASSERT_TRUE(
        Eventually([&] { return SysopRow(23).find("zOMBREL pAGER") != std::string::npos; }));
    Settle();
  }

  // The caller's side: everything the door sends, as it comes.
  void ReadLine() {
    char buffer[4096];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) {
        usleep(10000);
        continue;
      }
      std::lock_guard lock(mutex);
      received.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::string Received() {
    std::lock_guard lock(mutex);
    return received;
  }
  void CallerTypes(std::string_view bytes) {
    for (char c : bytes) {
      [[maybe_unused]] const ssize_t n = write(master, &c, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The caller's terminal as it stands: libvterm fed with all that came.
  std::vector<std::string> CallerRows() {
    CallerScreen screen;
    screen.Feed(Received());
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) rows.push_back(screen.RowText(row));
    return rows;
  }
  std::string SysopRow(int row) { return tmux.Rows()[static_cast<std::size_t>(row)]; }
  static std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::vector<std::string> SysopRows() {
    auto rows = tmux.Rows();
    for (auto& row : rows) row = TrimRight(row);
    return rows;
  }

  // Polls for a few seconds at most.
  static bool Eventually(const std::function<bool()>& condition) {
    for (int tries = 0; tries < 200; ++tries) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  // Until neither terminal has changed for a moment.
  void Settle() {
    std::string last;
    std::vector<std::string> rows;
    for (int quiet = 0, tries = 0; quiet < 4 && tries < 100; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string now = Received();
      const auto nowRows = tmux.Rows();
      quiet = now == last && nowRows == rows ? quiet + 1 : 0;
      last = now;
      rows = nowRows;
    }
  }
  bool CallerShows(int row, const std::string& text) {
    return Eventually([&] { return CallerRows()[static_cast<std::size_t>(row)] == text; });
  }
  bool SysopShows(int row, const std::string& text) {
    return Eventually([&] { return TrimRight(SysopRow(row)) == text; });
  }
  // A row starts with the text (the line chat writes over what the screen showed).
  static bool AnyRowStartsWith(const std::vector<std::string>& rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.starts_with(text); });
  }
  bool CallerSees(const std::string& text) {
    return Eventually([&] { return AnyRowStartsWith(CallerRows(), text); });
  }
  bool SysopSees(const std::string& text) {
    return Eventually([&] { return AnyRowStartsWith(SysopRows(), text); });
  }
  // The caller answers the reason prompt with Enter: no page, the door ends.
  void EndDoor() {
    CallerTypes("\r");
    EXPECT_TRUE(Eventually([&] { return fs::exists(board / "RA.LOG") && !tmux.PaneAlive(); }));
  }

  TmuxSession tmux;
  fs::path root;
  fs::path board;
  int master = -1;
  std::thread reader;
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::string received;
};

TEST_F(ChatTmux, SplitScreenWithAnAnsiCaller) {
  Start(8);
  const auto callerBefore = CallerRows();
  const auto sysopBefore = SysopRows();

  tmux.Keys({"M-c"});
  ASSERT_TRUE(SysopShows(0, "Sysop's Chat"));
  ASSERT_TRUE(CallerShows(11, "Jane Caller"));
  tmux.Keys({"-l", "hello from the sysop"});
  ASSERT_TRUE(SysopShows(1, "hello from the sysop"));
  CallerTypes("hi from the caller");
  ASSERT_TRUE(CallerShows(12, "hi from the caller"));
  tmux.Keys({"Enter"});
  tmux.Keys({"-l", "second line"});
  ASSERT_TRUE(SysopShows(2, "second line"));
  Settle();

  // Each terminal shows the two windows with each side's text in its rows.
  for (const auto& rows : {CallerRows(), SysopRows()}) {
    EXPECT_EQ(rows[0], "Sysop's Chat");
    EXPECT_EQ(rows[1], "hello from the sysop");
    EXPECT_EQ(rows[2], "second line");
    EXPECT_EQ(rows[11], "Jane Caller");
    EXPECT_EQ(rows[12], "hi from the caller");
    for (int row : {3, 10, 13, 22}) EXPECT_EQ(rows[static_cast<std::size_t>(row)], "");
  }
  // The sysop's status line stays.
  EXPECT_EQ(SysopRows()[23], sysopBefore[23]);

  tmux.Keys({"Escape"});
  ASSERT_TRUE(Eventually([&] { return SysopRows() == sysopBefore; })) << [&] {
    std::string all;
    for (const auto& row : SysopRows()) all += row + "\n";
    return all;
  }();
  ASSERT_TRUE(Eventually([&] {
    const auto rows = CallerRows();
    return std::equal(rows.begin(), rows.begin() + 23, callerBefore.begin());
  })) <<
      [&] {
        std::string diff;
        const auto rows = CallerRows();
        for (std::size_t i = 0; i < 23; ++i) {
          if (rows[i] != callerBefore[i])
            diff += "row " + std::to_string(i + 1) + ": [" + rows[i] + "] was [" + callerBefore[i] +
                    "]\n";
        }
        return diff;
      }();
  EndDoor();
}

TEST_F(ChatTmux, LineChatWithAPlainCallerAndACaptureFile) {
  Start(0);
  const auto sysopBefore = SysopRows();

  tmux.Keys({"M-c"});
  ASSERT_TRUE(CallerSees("Sysop breaking in for a chat:"));
  ASSERT_TRUE(SysopSees("\u25A0 Press ^A for capture, or ^S for splitscreen chat."));
  tmux.Keys({"C-a"});
  ASSERT_TRUE(SysopSees("\u25A0 Logfilename:"));
  tmux.Keys({"-l", "chat.log"});
  tmux.Keys({"Enter"});
  ASSERT_TRUE(SysopSees("\u25A0 Logfile created."));
  // ^S does nothing for a plain caller.
  tmux.Keys({"C-s"});
  tmux.Keys({"-l", "Hello caller"});
  tmux.Keys({"Enter"});
  ASSERT_TRUE(CallerSees("Hello caller"));
  CallerTypes("Hello sysop\r");
  ASSERT_TRUE(SysopSees("Hello sysop"));
  tmux.Keys({"-l", "bye"});
  ASSERT_TRUE(CallerSees("bye"));
  for (const auto& text : {"Hello caller", "Hello sysop", "bye"}) EXPECT_TRUE(SysopSees(text));
  EXPECT_EQ(Received().find("Logfile"), std::string::npos);

  tmux.Keys({"Escape"});
  ASSERT_TRUE(CallerSees("Sysop chat mode ended"));
  EXPECT_TRUE(Eventually([&] { return SysopRows() == sysopBefore; }));
  // A plain terminal cannot be cleared or moved up: it shows the sysop's screen again below
  // the chat's last line, row by row.
  EXPECT_TRUE(Eventually([&] {
    const auto rows = CallerRows();
    const auto top = std::find(rows.begin(), rows.end(), sysopBefore[0]);
    return top != rows.end() && rows.end() - top >= 21 &&
           std::equal(sysopBefore.begin(), sysopBefore.begin() + 21, top);
  }));
  EndDoor();

  std::ifstream in(board / "chat.log", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  const std::string log = file.str();
  const std::string rule(79, '\xC4');
  EXPECT_TRUE(log.starts_with("\r\n\xFE Logfile opened at ")) << log;
  EXPECT_NE(log.find("\r\n\xFE Chatting with user: Jane Caller\r\n" + rule +
                     "\r\nHello caller\r\nHello sysop\r\nbye\r\n"),
            std::string::npos)
      << log;
}

TEST_F(ChatTmux, AnExternalChatProgramRunsUnlessShiftIsHeld) {
  // The board's chat program: a script that notes its node number and ends.
  const fs::path marker = root / "chat-program-ran";
  {
    std::ofstream script(root / "CHAT.SH");
    script << "#!/bin/sh\necho \"node $1\" >> " << marker.string() << "\n";
  }
  fs::permissions(root / "CHAT.SH", fs::perms::owner_all);
  fs::create_directories(root / "board");
  fs::rename(root / "CHAT.SH", root / "board" / "CHAT.SH");
  Start(8, "C:\\\\CHAT.SH *N");
  const auto sysopBefore = SysopRows();
  const auto callerBefore = CallerRows();
  auto bothAsBefore = [&] {
    const auto rows = CallerRows();
    return SysopRows() == sysopBefore &&
           std::equal(rows.begin(), rows.begin() + 23, callerBefore.begin());
  };

  tmux.Keys({"M-c"});
  ASSERT_TRUE(Eventually([&] { return fs::exists(marker); }));
  EXPECT_TRUE(Eventually(bothAsBefore));
  EXPECT_EQ(Received().find("Sysop breaking in"), std::string::npos);

  // Alt with a capital C is Shift held: the built-in line chat instead.
  tmux.Keys({"M-C"});
  ASSERT_TRUE(CallerSees("Sysop breaking in for a chat:"));
  tmux.Keys({"Escape"});
  EXPECT_TRUE(
      Eventually([&] { return Received().find("Sysop chat mode ended") != std::string::npos; }));
  EXPECT_TRUE(Eventually(bothAsBefore));
  EndDoor();
  std::ifstream in(marker);
  std::stringstream ran;
  ran << in.rdbuf();
  EXPECT_EQ(ran.str(), "node 1\n");
}

}  // namespace
}  // namespace nimb::test
