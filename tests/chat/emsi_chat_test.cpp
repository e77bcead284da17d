// The IEMSI chat: the handshake on virtual time (acknowledged, refused, silent, noisy, across
// midnight) with the line and clock alone, and the chat itself in a door, where the terminal
// draws its own screen and the sysop's screen shows both sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/chat_test_support.h"
#include "chat/emsi_chat.h"
#include "chat/emsi_handshake.h"
#include "platform/waits.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"

namespace nimb::test {
namespace {

std::size_t Count(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) {
    ++n;
  }
  return n;
}

// ---- the handshake with a line and a clock alone ----

// Waits as the door's idle point does them: what was queued goes out first, the line is looked
// at again afterwards.
class LineWaits final : public Waits {
 public:
  LineWaits(SimClock& clock, SerialDriver& line) : clock_(clock), line_(line) {}
  void Idle(std::uint32_t milliseconds) override {
    line_.Flush();
    clock_.Idle(milliseconds);
    line_.Refresh();
  }
  void Delay(std::uint32_t milliseconds) override {
    line_.Flush();
    clock_.Delay(milliseconds);
  }

 private:
  SimClock& clock_;
  SerialDriver& line_;
};

class LineOutput final : public TextOutput {
 public:
  explicit LineOutput(CommPort& port) : port_(port) {}
  void Write(std::string_view text) override { port_.SendText(text); }
  void WriteAlert(std::string_view line) override { WriteLine(line); }

 private:
  CommPort& port_;
};

DateTime At(int hour, int minute, int second) {
  DateTime t = SimClock::DefaultStart();
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

class HandshakeTest : public ::testing::Test {
 protected:
  explicit HandshakeTest(DateTime start = SimClock::DefaultStart()) : clock(start) {
    port.SetPortIndex(0);
    port.InitPort();
    WatchRequests();
  }

  // Each request is noted with its moment, and `answer` gives what the terminal replies to
  // request n (counted from 1) at once.
  void WatchRequests() {
    clock.When([this] { return Requests() > requestTimes.size(); },
               [this] {
                 requestTimes.push_back(clock.ElapsedMilliseconds());
                 if (answer) line.Type(answer(static_cast<int>(requestTimes.size())));
                 WatchRequests();
               });
  }
  std::size_t Requests() const { return Count(line.sent, kEmsiChatRequest); }

  SimClock clock;
  SimLine line{&clock};
  SimOs os;
  LineWaits waits{clock, line};
  CommPort port{line, os, waits};
  LineOutput out{port};
  EmsiHandshake handshake{{out, port, clock, waits}};
  std::function<std::string(int request)> answer;
  std::vector<std::uint64_t> requestTimes;
};

TEST_F(HandshakeTest, AnAcknowledgementEntersTheChatMode) {
  answer = [](int) { return std::string(kEmsiAck); };
  EXPECT_TRUE(handshake.Exchange(true));
  EXPECT_EQ(line.sent, ":\b \b" + std::string(kEmsiChatRequest));
  EXPECT_LT(clock.ElapsedMilliseconds(), 100u);
}

TEST_F(HandshakeTest, TheLeaveRequestIsItsOwnPacket) {
  line.Type(std::string(kEmsiAck));
  EXPECT_TRUE(handshake.Exchange(false));
  line.Flush();
  EXPECT_EQ(line.sent, ":\b \b" + std::string(kEmsiLeaveChatRequest));
}

TEST_F(HandshakeTest, ARefusalSendsAgainAtOnceAndCountsAsATry) {
  answer = [](int) { return std::string(kEmsiNak); };
  EXPECT_FALSE(handshake.Exchange(true));
  EXPECT_EQ(Requests(), 3u);
  EXPECT_LT(clock.ElapsedMilliseconds(), 100u);
}

TEST_F(HandshakeTest, SilenceGivesThreeRequestsTenSecondsApart) {
  const std::uint64_t waitsBefore = clock.Waits();
  EXPECT_FALSE(handshake.Exchange(true));
  ASSERT_EQ(requestTimes.size(), 3u);
  for (std::size_t i = 1; i < requestTimes.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(requestTimes[i] - requestTimes[i - 1]), 10000.0, 150.0);
  }
  EXPECT_NEAR(static_cast<double>(clock.ElapsedMilliseconds()), 30100.0, 250.0);
  // It idled between its looks at the line, a tick at a time, rather than spinning.
  EXPECT_LT(clock.Waits() - waitsBefore, 600u);
  EXPECT_GT(clock.Waits() - waitsBefore, 500u);
}

TEST_F(HandshakeTest, NoiseBeforeThePacketAndLowerCaseAreTaken) {
  answer = [](int) { return "\r\nNO CARRIER\r\n" + std::string("**emsi_acka490\r"); };
  EXPECT_TRUE(handshake.Exchange(true));
  EXPECT_EQ(Requests(), 1u);
}

TEST_F(HandshakeTest, FifteenCharactersOfNoPacketBlockMatchingUntilTheWaitEnds) {
  answer = [](int n) {
    return n == 1 ? "*" + std::string(14, 'x') + std::string(kEmsiAck) : std::string(kEmsiAck);
  };
  EXPECT_TRUE(handshake.Exchange(true));
  ASSERT_EQ(requestTimes.size(), 2u);
  EXPECT_NEAR(static_cast<double>(requestTimes[1]), 10000.0, 150.0);
}

// The reply's last byte arrives at the look where the ten seconds have just passed: the
// acknowledgement goes with the emptied buffer.
TEST_F(HandshakeTest, AnAcknowledgementCompletedAsTheWaitEndsIsLost) {
  const std::uint32_t sentAt = clock.Ticks();
  auto ticksAt = [&](std::uint64_t ms) {
    return TicksFromMilliseconds(14 * 3600000ull + 5 * 60000ull + 9000ull + ms) - sentAt;
  };
  // The first look past the limit: the looks come a tick's wait (55 ms) apart.
  std::uint64_t late = 55;
  while (ticksAt(late) <= kEmsiReplyTicks) late += 55;
  answer = [](int n) { return n == 1 ? std::string(kEmsiAck.substr(0, 14)) : std::string(); };
  clock.At(late, [this] { line.Type("\r"); });
  EXPECT_FALSE(handshake.Exchange(true));
  // The handshake is over there: no further request.
  EXPECT_EQ(clock.ElapsedMilliseconds(), late);
  line.Flush();
  EXPECT_EQ(Requests(), 1u);
}

class MidnightHandshakeTest : public HandshakeTest {
 protected:
  MidnightHandshakeTest() : HandshakeTest(At(23, 59, 59)) {}
};

TEST_F(MidnightHandshakeTest, TheWaitEndsWhenTheTickCountStartsAgain) {
  EXPECT_FALSE(handshake.Exchange(true));
  ASSERT_EQ(requestTimes.size(), 3u);
  EXPECT_NEAR(static_cast<double>(requestTimes[1]), 1000.0, 100.0);
  EXPECT_NEAR(static_cast<double>(requestTimes[2] - requestTimes[1]), 10000.0, 150.0);
}

// ---- the chat in a door ----

class EmsiChatTest : public ChatTest {
 protected:
  EmsiChatTest() {
    board.exitInfo.EmsiSession = 1;
    board.exitInfo.EmsiCapabilities = "ZAP,CHT";
  }

  // The terminal acknowledges each request at once.
  void TerminalAnswers() {
    sim.clock.When([this] { return Count(sim.line.sent, kEmsiChatRequest) == 1; },
                   [this] { sim.line.Type(std::string(kEmsiAck)); });
    sim.clock.When([this] { return Count(sim.line.sent, kEmsiLeaveChatRequest) == 1; },
                   [this] { sim.line.Type(std::string(kEmsiAck)); });
  }

  ChatEnd RunEmsi(KeyScript& script, std::string_view end = "\x1B") {
    SnapshotAt(script.Now() + 50, shown);
    script.Sysop(end);
    ChatEnd result = ChatEnd::Ended;
    RunCall([&](HotkeysRig& d) {
      EmsiHandshake handshake({d.Out, d.Port, sim.clock, d.Wait});
      EmsiChat emsi({handshake, d.Keys, d.Out, d.Console, d.Screen, d.Port, d.Caller, d.Bbs});
      result = emsi.Run();
    });
    return result;
  }

  std::string Row(int row) const { return LocalRowText(shown.video, row - 1); }
  // What the caller received after the enter request.
  std::string SentInChat() const {
    const auto at = shown.sent.find(kEmsiChatRequest);
    return at == std::string::npos ? "" : shown.sent.substr(at + kEmsiChatRequest.size());
  }

  Snapshot shown;
};

TEST_F(EmsiChatTest, BothSidesOnTheLocalScreenAndTheSysopsKeysOnTheLine) {
  TerminalAnswers();
  KeyScript keys(sim);
  keys.Sysop("hi there").Caller("from caller").Sysop("\rnext").Caller("\rline");
  EXPECT_EQ(RunEmsi(keys), ChatEnd::Ended);
  EXPECT_EQ(Row(1), "Sysop's Chat");
  EXPECT_EQ(shown.video.At(79, 0).attribute, 112);
  EXPECT_EQ(Row(2), "hi there");
  EXPECT_EQ(Row(3), "next");
  EXPECT_EQ(Row(12), "Jane Caller");
  EXPECT_EQ(shown.video.At(79, 11).attribute, 112);
  EXPECT_EQ(Row(13), "from caller");
  EXPECT_EQ(Row(14), "line");
  const std::string inChat = SentInChat();
  EXPECT_NE(inChat.find("hi there\r\nnext"), std::string::npos) << inChat;
  // The caller's own keys and the local bars are not sent back.
  EXPECT_EQ(inChat.find("from caller"), std::string::npos);
  EXPECT_EQ(inChat.find("Jane Caller"), std::string::npos);
  // The chat ended with the leave request.
  EXPECT_NE(Sent().find(kEmsiLeaveChatRequest), std::string::npos);
}

TEST_F(EmsiChatTest, LongLinesWrapOnTheLocalScreenOnly) {
  TerminalAnswers();
  KeyScript keys(sim);
  std::string words;
  for (int i = 0; i < 16; ++i) words += "word ";
  keys.Caller(words.substr(0, 75) + "wrapped").Sysop("\b\bab\b");
  EXPECT_EQ(RunEmsi(keys), ChatEnd::Ended);
  EXPECT_EQ(Row(13), words.substr(0, 74));
  EXPECT_EQ(Row(14), "wrapped");
  EXPECT_EQ(Row(2), "a");
  // The caller's window was not drawn on the line: after the cursor went to the second bar, the
  // sysop's keys alone, and nothing for the backspaces on the empty line.
  EXPECT_TRUE(SentInChat().ends_with("\x1B[12Hab\b")) << SentInChat();
}

TEST_F(EmsiChatTest, CtrlSSwitchesForm) {
  TerminalAnswers();
  KeyScript keys(sim);
  EXPECT_EQ(RunEmsi(keys, "\x13"), ChatEnd::Switch);
}

TEST_F(EmsiChatTest, ATerminalThatNeverAnswersLeavesTheFormUnstarted) {
  KeyScript keys(sim);
  ChatEnd result = ChatEnd::Ended;
  RunCall([&](HotkeysRig& d) {
    EmsiHandshake handshake({d.Out, d.Port, sim.clock, d.Wait});
    EmsiChat emsi({handshake, d.Keys, d.Out, d.Console, d.Screen, d.Port, d.Caller, d.Bbs});
    result = emsi.Run();
  });
  EXPECT_EQ(result, ChatEnd::CannotStart);
  EXPECT_EQ(Sent(), ":\b \b" + std::string(kEmsiChatRequest) + std::string(kEmsiChatRequest) +
                        std::string(kEmsiChatRequest));
}

}  // namespace
}  // namespace nimb::test
