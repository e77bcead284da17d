// The capture log of the line chat on the simulated platform: the name read from the sysop's
// keyboard alone, the notices on the local screen alone, the header block, and a line in the
// file for every line the chat finishes.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "chat/capture_log.h"
#include "chat/chat_test_support.h"
#include "chat/line_chat.h"

namespace nimb::test {
namespace {

const std::string kRule(79, '\xC4');

class CaptureLogTest : public ChatTest {
 protected:
  CaptureLogTest() { board.exitInfo.StatusLineMode = 10; }

  // The line chat with `script`'s keys, then the sysop's ESC; returns the door's exit code.
  int RunLine(KeyScript& script) {
    script.Sysop("\x1B");
    return RunCall([&](HotkeysRig& d) {
      CaptureLog capture({sim.os, d.Keys, d.Console, d.Dates, d.Caller});
      LineChat line({d.Keys, d.Out, d.Console, capture, d.Caller, d.Options, d.Language});
      line.Run();
      for (int row = 0; row < kScreenRows; ++row) local.push_back(LocalRowText(d.Video, row));
    });
  }

  bool LocalShows(const std::string& text) const {
    return std::find(local.begin(), local.end(), text) != local.end();
  }

  // The file's lines without their CR LF.
  static std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = file.find("\r\n"); end != std::string::npos; end = file.find("\r\n", start)) {
      lines.push_back(file.substr(start, end - start));
      start = end + 2;
    }
    EXPECT_EQ(start, file.size()) << "the file ends inside a line";
    return lines;
  }

  static void ExpectHeader(const std::vector<std::string>& lines, std::size_t at) {
    ASSERT_GE(lines.size(), at + 4);
    EXPECT_EQ(lines[at], "");
    EXPECT_TRUE(lines[at + 1].starts_with("\xFE Logfile opened at 14:05:")) << lines[at + 1];
    EXPECT_TRUE(lines[at + 1].ends_with(" on 21-Dec-26")) << lines[at + 1];
    EXPECT_EQ(lines[at + 1].size(),
              std::string("\xFE Logfile opened at 14:05:09 on 21-Dec-26").size());
    EXPECT_EQ(lines[at + 2], "\xFE Chatting with user: Jane Caller");
    EXPECT_EQ(lines[at + 3], kRule);
  }

  std::vector<std::string> local;
};

TEST_F(CaptureLogTest, EveryFinishedLineIsOneLineOfTheFile) {
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("chat.log\r");
  keys.Sysop("hello there\r");
  std::string words;
  for (int i = 0; i < 15; ++i) words += "word ";
  keys.Caller(words + "wrapped");                  // word wrap after the 79th character
  keys.Caller("\r").Caller(std::string(80, 'x'));  // the 79-character break
  keys.Sysop(" unfinished");
  RunLine(keys);

  const auto lines = Lines(sim.os.ReadFile("RA/chat.log"));
  ExpectHeader(lines, 0);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[4], "hello there");
  EXPECT_EQ(lines[5], words);  // as held in the line, with its blank
  EXPECT_EQ(lines[6], "wrapped");
  EXPECT_EQ(lines[7], std::string(79, 'x'));
  EXPECT_EQ(lines[8], "x unfinished");
  EXPECT_TRUE(LocalShows("\u25A0 Logfilename: chat.log"));
  EXPECT_TRUE(LocalShows("\u25A0 Logfile created."));
  EXPECT_TRUE(LocalShows("\u25A0 Logfile closed."));
  // The caller saw none of it.
  EXPECT_EQ(Sent().find("Logfile"), std::string::npos);
  EXPECT_EQ(Sent().find("chat.log"), std::string::npos);
}

TEST_F(CaptureLogTest, TheCallersBytesWaitWhileTheSysopTypesTheName) {
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("ab").Caller("caller").Sysop("c.txt\r");
  keys.Sysop("\x01");
  RunLine(keys);
  EXPECT_TRUE(LocalShows("\u25A0 Logfilename: abc.txt"));
  const auto lines = Lines(sim.os.ReadFile("RA/abc.txt"));
  ASSERT_EQ(lines.size(), 5u);
  // Read after the name, the caller's keys are the line that ^A closed with.
  EXPECT_EQ(lines[4], "caller");
  EXPECT_NE(Sent().find("caller"), std::string::npos);
}

TEST_F(CaptureLogTest, TheNameIsEditedAndTrimmedAndExtendedKeysAreDropped) {
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("  xy\b").SysopKey(kScanLeft).Sysop("z.log  \r").Sysop("\x01");
  RunLine(keys);
  EXPECT_TRUE(sim.os.Exists("RA/xz.log"));
}

TEST_F(CaptureLogTest, AnEmptyNameCancels) {
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("   \r").Sysop("typed\r");
  RunLine(keys);
  EXPECT_TRUE(LocalShows("\u25A0 CANCELED"));
  EXPECT_FALSE(LocalShows("\u25A0 Logfile closed."));
  EXPECT_FALSE(sim.os.Exists("RA/typed"));
}

TEST_F(CaptureLogTest, AnExistingFileGetsANewHeaderBlockAfterItsContents) {
  sim.os.WriteFile("RA/CHAT.LOG", "old line\r\n");
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("CHAT.LOG\r").Sysop("new\r").Sysop("\x01");
  RunLine(keys);
  EXPECT_TRUE(LocalShows("\u25A0 Appending to existing logfile."));
  const auto lines = Lines(sim.os.ReadFile("RA/CHAT.LOG"));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "old line");
  ExpectHeader(lines, 1);
  EXPECT_EQ(lines[5], "new");
  EXPECT_EQ(lines[6], "");  // ^A closed it with an empty line pending
}

TEST_F(CaptureLogTest, ASecondCaptureAppendsToTheSameFile) {
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("c.log\r").Sysop("one\r").Sysop("\x01");
  keys.Sysop("\x01").Sysop("c.log\r").Sysop("two\r");
  RunLine(keys);
  const auto lines = Lines(sim.os.ReadFile("RA/c.log"));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[4], "one");
  ExpectHeader(lines, 6);
  EXPECT_EQ(lines[10], "two");
}

TEST_F(CaptureLogTest, AFileThatCannotBeMadeLeavesTheCaptureOff) {
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("NOWHERE\\CHAT.LOG\r").Sysop("goes on\r");
  EXPECT_EQ(RunLine(keys), 0);
  EXPECT_TRUE(LocalShows("\u25A0 Error creating file."));
  EXPECT_FALSE(LocalShows("\u25A0 Logfile closed."));
  EXPECT_NE(Sent().find("goes on"), std::string::npos);
}

TEST_F(CaptureLogTest, AWriteFailureEndsTheDoorAsARunTimeFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  KeyScript keys(sim);
  // The device that takes no bytes opens, but every write fails.
  keys.Sysop("\x01").Sysop("\\dev\\full\r");
  EXPECT_EQ(RunLine(keys), kDosWriteError);
}

// How a door can end in the line chat, the sysop's ESC and ^S beside them.
enum class ChatEnding { HangUp, InactivityTimeout, Signal, SysopsHangUp, Escape, CtrlS };

struct EndingCase {
  const char* name;
  ChatEnding ending;
  const char* logged;  // the system log's last text; empty: no line of its own
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.name;
}

// The ends of the door itself, each with what it writes to the system log.
std::vector<EndingCase> DoorEnds() {
  return {{"HangUp", ChatEnding::HangUp, "Carrier lost."},
          {"InactivityTimeout", ChatEnding::InactivityTimeout,
           "Keyboard inactivity timeout. User disconnected."},
          {"Signal", ChatEnding::Signal, ""},
          {"SysopsHangUp", ChatEnding::SysopsHangUp, "Carrier lost."}};
}

// Schedules the end after the keys of `script`.
void EndTheChat(SimPlatform& sim, KeyScript& script, ChatEnding ending) {
  switch (ending) {
    case ChatEnding::HangUp:
      script.Then([&sim] { sim.line.DropCarrier(); });
      break;
    case ChatEnding::InactivityTimeout:
      break;  // nobody types again: four minutes later the caller is disconnected
    case ChatEnding::Signal:
      script.Then([&sim] { sim.os.RaiseSignal(SIGTERM); });
      break;
    case ChatEnding::SysopsHangUp:
      script.SysopKey(kScanAltH);
      break;
    case ChatEnding::Escape:
      script.Sysop("\x1B");
      break;
    case ChatEnding::CtrlS:
      script.Sysop("\x13");
      break;
  }
}

// The system log ends with the line `text`, or `text` is empty.
::testing::AssertionResult LogEndsWith(const std::string& log, const std::string& text) {
  if (text.empty() || log.ends_with(" " + text + "\r\n")) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the system log ends otherwise:\n" << log;
}

class CaptureAtTheChatsEnd : public CaptureLogTest,
                             public ::testing::WithParamInterface<EndingCase> {};

// Every end of the line chat with the capture on writes the line being typed to the file, as
// its last line, before the file is closed.
TEST_P(CaptureAtTheChatsEnd, WritesTheUnfinishedLine) {
  const EndingCase& c = GetParam();
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("chat.log\r").Sysop("done\r").Caller("half a li");
  EndTheChat(sim, keys, c.ending);
  const bool endsTheDoor = c.ending != ChatEnding::Escape && c.ending != ChatEnding::CtrlS;
  EXPECT_EQ(RunCall([&](HotkeysRig& d) {
              CaptureLog capture({sim.os, d.Keys, d.Console, d.Dates, d.Caller});
              LineChat line({d.Keys, d.Out, d.Console, capture, d.Caller, d.Options, d.Language});
              line.Run();
              EXPECT_FALSE(endsTheDoor) << "the chat ended, the door did not";
              EXPECT_FALSE(capture.On());
            }),
            0);
  const auto lines = Lines(sim.os.ReadFile("RA/chat.log"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4], "done");
  EXPECT_EQ(lines[5], "half a li");
  EXPECT_TRUE(LogEndsWith(sim.os.ReadFile("RA/RA.LOG"), c.logged));
}

INSTANTIATE_TEST_SUITE_P(Chat, CaptureAtTheChatsEnd, ::testing::ValuesIn([] {
                           std::vector<EndingCase> ends = DoorEnds();
                           ends.push_back({"Escape", ChatEnding::Escape, ""});
                           ends.push_back({"CtrlS", ChatEnding::CtrlS, ""});
                           return ends;
                         }()),
                         [](const auto& test) { return std::string(test.param.name); });

class CapturePromptEnding : public CaptureLogTest,
                            public ::testing::WithParamInterface<EndingCase> {};

// The file name's prompt is a wait like every other: a hang-up, the inactivity timeout, a signal
// and the sysop's ALT-H end the door while it is open; no file is made, though the sysop types
// a name later.
TEST_P(CapturePromptEnding, EndsTheDoor) {
  const EndingCase& c = GetParam();
  KeyScript keys(sim);
  keys.Sysop("\x01").Sysop("ch");
  EndTheChat(sim, keys, c.ending);
  // Long after: the rest of the name, had the door not ended.
  sim.clock.At(keys.Now() + 10 * 60 * 1000, [this] { sim.keyboard.Type("at.log\r"); });
  bool returned = false;
  EXPECT_EQ(RunCall([&](HotkeysRig& d) {
              CaptureLog capture({sim.os, d.Keys, d.Console, d.Dates, d.Caller});
              capture.Open();
              returned = true;
            }),
            0);
  EXPECT_FALSE(returned) << "the prompt was not left";
  EXPECT_FALSE(sim.os.Exists("RA/chat.log"));
  EXPECT_TRUE(LogEndsWith(sim.os.ReadFile("RA/RA.LOG"), c.logged));
}

INSTANTIATE_TEST_SUITE_P(Chat, CapturePromptEnding, ::testing::ValuesIn(DoorEnds()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
