// The built program with a remote caller on a real line: a pty, an inherited telnet socket, and
// a line that will not open.
#include <gtest/gtest.h>

#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"

namespace nimb::test {
namespace {

constexpr const char* kBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Remote Caller", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1}
})";

// The prompt's caret taken back, then the main screen's colour and a cleared screen.
constexpr const char* kClearScreen = ":\b \b\x1B[0;36m\x1B[2J\x1B[H";

class LineEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    site.InstallDoor();
    site.MakeBoard(kBoard);
  }

  // The caller sees the main screen with the reason field, answers with Enter (no reason) and
  // the door ends; what the caller received is then all in.
  void RunToTheReasonAndAnswer(CallerLine& caller) {
    auto door = site.StartDoor(caller);
    ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field on the caller's screen";

    EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
    caller.Type("\r");
    const ProcessResult result = door->Wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    caller.ReadToTheEnd();
  }

  DoorSite site;
};

TEST_F(LineEndToEnd, CallerOnAPtyReceivesTheScreen) {
  CallerLine caller(CallerLine::Kind::Pty);
  RunToTheReasonAndAnswer(caller);
  EXPECT_NE(caller.Received().find(kClearScreen), std::string::npos);
}

TEST_F(LineEndToEnd, CallerOnATelnetSocketIsNegotiatedWith) {
  CallerLine caller(CallerLine::Kind::TelnetSocket);
  RunToTheReasonAndAnswer(caller);
  const std::string received = caller.Received();
  EXPECT_TRUE(
      received.starts_with("\xFF\xFB\x00"    // IAC WILL BINARY
                           "\xFF\xFD\x00"    // IAC DO BINARY
                           "\xFF\xFB\x03"    // IAC WILL SGA
                           "\xFF\xFB\x01"))  // IAC WILL ECHO
      << "the negotiation comes first";
  EXPECT_NE(received.find(kClearScreen), std::string::npos);
}

TEST_F(LineEndToEnd, LineThatWillNotOpenEndsTheDoorWithTheDriverMessage) {
  const ProcessResult result = site.StartDoor("/nonexistent/tty")->Wait();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.err, "Unable to initialize fossil driver!!\n\a\a\a\n");
}

}  // namespace
}  // namespace nimb::test
