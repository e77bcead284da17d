// A board that floods the telnet connection with negotiation from the moment the door connects
// (--line tcp:): the built program at the sysop's terminal (a tmux pane), the board's end of the
// connection read as a telnet caller with libvterm. The door's start is not held by the flood:
// the main screen reaches both screens while the flood goes on, and the door answers each
// request it has refused or agreed to once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "harness/board_port.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

const std::string kWillEcho("\xFF\xFB\x01", 3);
const std::string kDontEcho("\xFF\xFE\x01", 3);
const std::string kDoSga("\xFF\xFD\x03", 3);
const std::string kWillSga("\xFF\xFB\x03", 3);

TEST(TelnetStormTmux, AStormFromTheBoardAtConnectHoldsNeitherScreen) {
  NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
  DoorSite site;
  site.InstallDoor();
  site.MakeBoard(R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Jane Caller", "BaudRate": 19200, "Attribute1": 8,
                 "StatusLineMode": 1},
    "dorinfo": {"ComPort": 1}
  })");
  BoardPort board;
  ASSERT_TRUE(board.Listening());
  TmuxSession sysop;
  site.StartDoorIn(sysop, {{"NIMB_COM1", board.Setting()}});
  const int connection = board.Accept();
  ASSERT_GE(connection, 0) << "the door did not connect";

  // IAC WILL ECHO, IAC DO SGA at full speed: a first burst before the door has read a byte,
  // then on and on until both screens show the reason field.
  std::string storm;
  for (int i = 0; i < 2000; ++i) storm += kWillEcho + kDoSga;
  for (int i = 0; i < 40; ++i) send(connection, storm.data(), storm.size(), MSG_DONTWAIT);
  CallerLine caller(CallerLine::Kind::TelnetSocket, connection);
  std::atomic<bool> flooding = true;
  std::atomic<long> sent = 0;
  std::thread flooder([&] {
    while (flooding && caller.Type(storm)) sent += static_cast<long>(storm.size());
  });
  const bool callerSawIt = WaitForReasonField(caller);
  const bool sysopSawIt = WaitForReasonField(sysop);
  const long sentMeanwhile = sent;
  flooding = false;
  flooder.join();
  EXPECT_TRUE(callerSawIt) << "the caller's screen never showed the reason field";
  EXPECT_TRUE(sysopSawIt) << "the sysop's screen never showed the reason field";
  EXPECT_GT(sentMeanwhile, 0) << "the flood had not begun";

  // Refused once, agreed once (the door's own WILL SGA at the start), nothing more.
  const std::string received = caller.Received();
  EXPECT_EQ(Count(received, kDontEcho), 1u);
  EXPECT_EQ(Count(received, kWillSga), 1u);
  EXPECT_EQ(Count(received, "\xFF\xFC"), 0u) << "a WONT";

  // The door goes on as ever: an empty reason ends it with the credits.
  caller.Type("\r");
  EXPECT_EQ(sysop.WaitForExit(), 0);
}

}  // namespace
}  // namespace nimb::test
