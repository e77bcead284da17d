// The built program on a board made by nimbtool, started as the board starts it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/records.h"
#include "harness/process.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Spit(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int FromBytesTime(const std::string& record) {
  return record[offsetof(ExitInfoRecord, TimeOfCreation)];
}

class DoorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zombrel-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    boardDir = root / "board";
    doorDir = root / "door";
    fs::create_directories(doorDir);
  }
  void TearDown() override { fs::remove_all(root); }

  void MakeBoard(const std::string& description) {
    Spit(root / "board.json", description);
    const auto made = RunProcess(
        {NIMBTOOL_BINARY, "mkboard", boardDir.string(), "--from", (root / "board.json").string()},
        {});
    ASSERT_TRUE(made.exited && made.code == 0) << made.err;
  }

  // The door's files as a sysop installs them: DIE_ZOMB.CFG and the screens.
  void InstallDoor() {
    fs::copy(fs::path(SOURCE_ROOT) / "share", doorDir, fs::copy_options::recursive);
  }

  // Runs the door with the caller on a pty. When the reason prompt has reached the caller,
  // `atPrompt` acts (types, or sends a signal to the door); what the caller received is kept.
  ProcessResult RunDoor(std::function<void(int master, int pid)> atPrompt = TypeEnter,
                        ProcessOptions options = {}) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    options.directory = boardDir.string();
    options.env["NIMB_DRIVE_C"] = boardDir.string();
    options.env["NIMB_DOORDIR"] = doorDir.string();
    options.env["NIMB_CONSOLE"] = "none";
    options.env["NIMB_SPEAKER"] = "off";
    options.env["NIMB_COM1"] = ptsname(master);
    received.clear();
    options.alongside = [&](int pid, const std::atomic<bool>& ended) {
      // The caller answers once the reason field is drawn: the screen has come and the line
      // has been quiet for a moment (a key typed while the screen is still being shown is
      // read and dropped by the display, as a caller's early key is on a real line).
      bool acted = false;
      int quiet = 0;
      char buffer[4096];
      while (!ended) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
          ++quiet;
          // The reason field (a run of its fill character) is drawn after the main screen.
          const auto screen = received.find("rEASON fOR cHAT");
          const bool prompted =
              screen != std::string::npos && received.find("........", screen) != std::string::npos;
          if (!acted && ((prompted && quiet > 2) || (!received.empty() && quiet > 60))) {
            acted = true;
            if (atPrompt) atPrompt(master, pid);
          }
          continue;
        }
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
          usleep(10000);  // no slave open yet, or gone
          continue;
        }
        quiet = 0;
        received.append(buffer, static_cast<std::size_t>(n));
      }
    };
    auto result = RunProcess({ZOMBREL_BINARY}, options);
    close(master);
    return result;
  }

  static void TypeEnter(int master, int) {
    [[maybe_unused]] const ssize_t n = write(master, "\r", 1);
  }

  // Every file of the board with its bytes.
  std::map<std::string, std::string> BoardFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(boardDir)) {
      files[entry.path().filename().string()] = Slurp(entry.path());
    }
    return files;
  }

  static constexpr const char* kBoard = R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "DateFormat": 1,
                 "BaudRate": 19200, "Attribute1": 8},
    "dorinfo": {"ComPort": 1},
    "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
  })";

  fs::path root;
  fs::path boardDir;
  fs::path doorDir;
  std::string received;
};

TEST_F(DoorEndToEnd, NoBoardHalts) {
  InstallDoor();
  fs::create_directories(boardDir);
  const auto result = RunDoor();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, " \u25A0 No BBS system detected, halting !\n");
}

TEST_F(DoorEndToEnd, OldBoardIsIncompatible) {
  InstallDoor();
  MakeBoard(R"({"config": {"Version": 256, "SystemPath": "C:\\"}})");
  const auto result = RunDoor();
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, " \u25A0 Incompatible Remote Access version\n");
}

TEST_F(DoorEndToEnd, MissingDoorConfigTouchesNothing) {
  MakeBoard(kBoard);
  const auto before = BoardFiles();
  const auto result = RunDoor();
  EXPECT_EQ(result.code, 0);
  const std::string dosDoor = [&] {
    std::string p = doorDir.string();
    for (char& c : p) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
    return p;
  }();
  EXPECT_EQ(result.err, "\nError! " + dosDoor + "\\DIE_ZOMB.CFG not found!..  \n");
  EXPECT_EQ(BoardFiles(), before);
  EXPECT_TRUE(fs::is_empty(doorDir));
}

TEST_F(DoorEndToEnd, ARunLogsAndWritesTheRecordBack) {
  InstallDoor();
  MakeBoard(kBoard);
  const std::string tail = "BYTES BEHIND THE RECORD";
  const std::string original = Slurp(boardDir / "EXITINFO.BBS") + tail;
  Spit(boardDir / "EXITINFO.BBS", original);

  const auto result = RunDoor();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;

  const std::string pagerLog = Slurp(doorDir / "ZOMB.LOG");
  ASSERT_EQ(std::count(pagerLog.begin(), pagerLog.end(), '\n'), 3) << pagerLog;
  EXPECT_EQ(pagerLog.substr(0, 5), "---\r\n");
  EXPECT_NE(pagerLog.find("\r\nJane Caller (JC )\r\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(doorDir / "NOPAGE.DAT"));

  const std::string systemLog = Slurp(boardDir / "RA.LOG");
  EXPECT_NE(systemLog.find(" RA02   [\xC4\xC4\xC4\xCD\xCD[vORNAX^sET zOMBREL pAGER v1.2b]"),
            std::string::npos)
      << systemLog;

  // Only TimeOfCreation and the status-line page the run chose (the pager's help page)
  // differ; the tail behind the record is kept.
  std::string after = Slurp(boardDir / "EXITINFO.BBS");
  ASSERT_EQ(after.size(), original.size());
  const std::size_t time = offsetof(ExitInfoRecord, TimeOfCreation);
  const std::size_t page = offsetof(ExitInfoRecord, StatusLineMode);
  EXPECT_EQ(after[time], 5);
  EXPECT_EQ(after[page], 9);
  after.replace(time, 6, original.substr(time, 6));
  after[page] = original[page];
  EXPECT_EQ(after, original);
}

// However early a termination signal arrives, the door is never killed by it, ends through its
// shut-down, and leaves the caller's record whole.
TEST_F(DoorEndToEnd, TerminationSignalAtAnyMomentLeavesTheRecordWhole) {
  InstallDoor();
  MakeBoard(kBoard);
  const std::string original = Slurp(boardDir / "EXITINFO.BBS");
  const std::size_t time = offsetof(ExitInfoRecord, TimeOfCreation);
  const std::size_t page = offsetof(ExitInfoRecord, StatusLineMode);
  auto recordIsWhole = [&] {
    std::string after = Slurp(boardDir / "EXITINFO.BBS");
    ASSERT_EQ(after.size(), original.size());
    after.replace(time, 6, original.substr(time, 6));
    after[page] = original[page];
    EXPECT_EQ(after, original);
  };
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // Early: the signal is pending when the door starts, and sent again a moment later.
    for (int delay : {0, 500, 2000}) {
      Spit(boardDir / "EXITINFO.BBS", original);
      ProcessOptions options;
      options.signal = signal;
      options.signalDelayMicroseconds = delay;
      const auto result = RunDoor(nullptr, options);
      SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay) + " us");
      EXPECT_TRUE(result.exited) << "killed by signal " << result.code;
      EXPECT_EQ(result.code, 0);
      recordIsWhole();
    }
    // While the door waits for the caller's reason.
    Spit(boardDir / "EXITINFO.BBS", original);
    const auto result = RunDoor([signal](int, int pid) { kill(pid, signal); });
    SCOPED_TRACE("signal " + std::to_string(signal) + " at the prompt");
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    recordIsWhole();
    EXPECT_EQ(FromBytesTime(Slurp(boardDir / "EXITINFO.BBS")), 5);
  }
  // A hang-up is a lost carrier in the board's log.
  EXPECT_NE(Slurp(boardDir / "RA.LOG").find("Carrier lost."), std::string::npos);
}

}  // namespace
}  // namespace nimb::test
