// The line chat on the simulated platform: the shared line, the colours of the sides, the wrap
// at 79 columns, the keys that end it and the ^S rule.
#include <gtest/gtest.h>

#include <string>

#include "chat/capture_log.h"
#include "chat/chat_test_support.h"
#include "chat/line_chat.h"

namespace nimb::test {
namespace {

constexpr std::string_view kSysopColour = "\x1B[1;31m";   // `a12: from cyan
constexpr std::string_view kCallerColour = "\x1B[0;36m";  // `a3: from light red

class LineChatTest : public ChatTest {
 protected:
  LineChatTest() { board.exitInfo.StatusLineMode = 10; }  // rows 24 and 25 for the chat

  // Runs the line chat itself after the keys `script` schedules; the sysop's ESC follows them
  // unless `end` is off.
  ChatEnd RunLine(KeyScript& script, bool end = true) {
    if (end) script.Sysop("\x1B");
    ChatEnd result = ChatEnd::CannotStart;
    RunCall([&](HotkeysRig& d) {
      CaptureLog capture({sim.os, d.Keys, d.Console, d.Dates, d.Caller});
      LineChat line({d.Keys, d.Out, d.Console, capture, d.Caller, d.Options, d.Language});
      result = line.Run();
      video = d.Video;
    });
    return result;
  }

  // The local screen's rows that hold text, from the top.
  std::vector<std::string> LocalLines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < kScreenRows; ++row) lines.push_back(LocalRowText(video, row));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  VideoBuffer video;
};

TEST_F(LineChatTest, StartsWithTheTextsAndTheSysopsColour) {
  KeyScript keys(sim);
  EXPECT_EQ(RunLine(keys), ChatEnd::Ended);
  EXPECT_EQ(Sent().substr(0, 2 + 2), "\r\n\r\n");
  EXPECT_NE(Sent().find("Sysop breaking in for a chat:\r\n"), std::string::npos);
  EXPECT_NE(Sent().find(kSysopColour), std::string::npos);
  EXPECT_NE(Sent().find("Sysop chat mode ended\r\n"), std::string::npos);
  // The sysop's reminder is on the local screen only.
  EXPECT_EQ(Sent().find("Press ^A"), std::string::npos);
  const auto lines = LocalLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "\u25A0 Press ^A for capture, or ^S for splitscreen chat."),
            lines.end());
}

TEST_F(LineChatTest, EachChangeOfSidesSendsThatSidesColourOnce) {
  KeyScript keys(sim);
  keys.Sysop("ab").Caller("cd").Sysop("e");
  RunLine(keys);
  const std::string sent = Sent();
  const std::string expected =
      "ab" + std::string(kCallerColour) + "cd" + std::string(kSysopColour) + "e";
  EXPECT_NE(sent.find(expected), std::string::npos) << sent;
  // The start's colour and the one before "e": no other sysop colour was sent.
  std::size_t count = 0;
  for (auto at = sent.find(kSysopColour); at != std::string::npos;
       at = sent.find(kSysopColour, at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u);
}

TEST_F(LineChatTest, BackspaceOnAnEmptyLineSendsNothing) {
  KeyScript keys(sim);
  keys.Sysop("\b\bab\b\b\b").Caller("\b");
  RunLine(keys);
  const std::string sent = Sent();
  std::size_t erased = 0;
  for (auto at = sent.find("\b \b"); at != std::string::npos; at = sent.find("\b \b", at + 1)) {
    ++erased;
  }
  EXPECT_EQ(erased, 2u);
}

// ---- the wrap at 79 columns ----

struct WrapCase {
  const char* name;
  std::string typed;
  std::string firstLine;  // what stays on the line that ends
  std::string nextLine;   // what the next line starts with
};

void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << c.name;
}

class LineWrapTest : public LineChatTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(LineWrapTest, TheLineBreaksAfterItsLastBlankOrHyphen) {
  const WrapCase& c = GetParam();
  KeyScript keys(sim);
  keys.Caller(c.typed);
  RunLine(keys);
  const auto lines = LocalLines();
  const auto first = std::find(lines.begin(), lines.end(), c.firstLine);
  ASSERT_NE(first, lines.end()) << c.firstLine;
  ASSERT_NE(first + 1, lines.end());
  EXPECT_EQ(*(first + 1), c.nextLine);
}

std::string Repeat(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineWrapTest,
    ::testing::Values(WrapCase{"AWordLongerThanTheLineBreaksWhereItStands", std::string(81, 'x'),
                               std::string(79, 'x'), "xx"},
                      WrapCase{"TheLastWordIsCarried", Repeat("word ", 15) + "carried",
                               Repeat("word ", 15).substr(0, 74), "carried"},
                      WrapCase{"AHyphenatedWordSplitsAfterItsHyphen",
                               Repeat("word ", 14) + "well-known", Repeat("word ", 14) + "well-",
                               "known"},
                      WrapCase{"ALineEndingInABlankCarriesNothing", std::string(78, 'y') + " z",
                               std::string(78, 'y'), "z"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- ending and switching ----

TEST_F(LineChatTest, CtrlSSwitchesForAnAnsiCallerAndSkipsTheEndText) {
  KeyScript keys(sim);
  keys.Sysop("\x13");
  EXPECT_EQ(RunLine(keys, false), ChatEnd::Switch);
  EXPECT_EQ(Sent().find("Sysop chat mode ended"), std::string::npos);
}

TEST_F(LineChatTest, CtrlSDoesNothingForAPlainCaller) {
  UseMode(CallerMode::Plain);
  KeyScript keys(sim);
  keys.Sysop("\x13").Sysop("x");
  EXPECT_EQ(RunLine(keys), ChatEnd::Ended);
  EXPECT_NE(Sent().find("x"), std::string::npos);
}

TEST_F(LineChatTest, CtrlSDoesNothingWhereTheSplitScreenHasNoRoom) {
  board.exitInfo.ScreenLength = 3;
  KeyScript keys(sim);
  keys.Sysop("\x13");
  EXPECT_EQ(RunLine(keys), ChatEnd::Ended);
}

TEST_F(LineChatTest, TheCallerCannotEndTheChatNorOpenTheCapture) {
  KeyScript keys(sim);
  keys.Caller("\x13").Caller("\x1B").Then([] {}).Caller("\x01").Caller("go on");
  EXPECT_EQ(RunLine(keys), ChatEnd::Ended);
  EXPECT_NE(Sent().find("go on"), std::string::npos);
  EXPECT_EQ(Sent().find("Logfilename"), std::string::npos);
  const auto lines = LocalLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Logfilename") == 0; }),
            0);
}

TEST_F(LineChatTest, TheSysopsBellRingsOnTheLine) {
  KeyScript keys(sim);
  keys.Sysop("\a");
  RunLine(keys);
  EXPECT_NE(Sent().find('\a'), std::string::npos);
}

}  // namespace
}  // namespace nimb::test
