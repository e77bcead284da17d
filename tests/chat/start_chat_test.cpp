// StartChat on the simulated platform: ALT-C at any wait, the form each caller gets and the
// switches between forms, the external chat program, the shared flags and the caller's time,
// and both screens put back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "chat/chat_test_support.h"
#include "chat/emsi_handshake.h"
#include "harness/remote_door.h"

namespace nimb::test {
namespace {

std::size_t Count(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) {
    ++n;
  }
  return n;
}

class StartChatTest : public ChatTestOn<RemoteDoorTest> {
 protected:
  // The door waits for a key while the scheduled keys come (ALT-C among them); the key it reads
  // after the chat ends the run. Returns the exit code.
  int RunWithAltC(const std::function<void(Door&)>& before = {},
                  const std::function<void(Door&)>& after = {}) {
    return RunDoor([&](Door& d) {
      Chat chat(d);
      if (before) before(d);
      d.Keys.ReadKey();
      if (after) after(d);
    });
  }

  // A door waits; the sysop presses ALT-C.
  KeyScript AltC() {
    KeyScript keys(sim);
    keys.SysopKey(kScanAltC);
    return keys;
  }

  // While the chat runs: its flags and the caller's screen as sent so far.
  void WatchAt(std::uint64_t at) {
    sim.clock.At(at, [this] {
      inChat = door->State.InChat;
      frozen = door->State.TimeFrozen;
      hotkeys = door->State.HotkeysEnabled;
      during = {sim.line.sent, door->Video};
    });
  }

  bool inChat = false;
  bool frozen = false;
  bool hotkeys = false;
  Snapshot during;
};

TEST_F(StartChatTest, AltCOpensTheChatAndEverythingIsPutBackAfterIt) {
  board.exitInfo.WantsChat = 1;
  KeyScript keys = AltC();
  keys.Sysop("sysop line").Caller("caller line");
  WatchAt(keys.Now() + 50);
  keys.Sysop("\x1B").Caller("q");
  Snapshot before;
  Snapshot afterChat;
  std::uint8_t wantsChat = 1;
  bool inChatAfter = true;
  bool frozenAfter = true;
  RunWithAltC(
      [&](Door& d) {
        d.Out.Write("`a14:the screen before`g10,5:a second line`a7:");
        before = {Sent(), d.Video};
      },
      [&](Door& d) {
        wantsChat = d.Record().WantsChat;
        inChatAfter = d.State.InChat;
        frozenAfter = d.State.TimeFrozen;
        afterChat = {Sent(), d.Video};
      });
  EXPECT_TRUE(inChat);
  EXPECT_TRUE(frozen);
  EXPECT_TRUE(hotkeys);
  EXPECT_EQ(LocalRowText(during.video, 1), "sysop line");
  EXPECT_EQ(LocalRowText(during.video, 12), "caller line");
  EXPECT_EQ(wantsChat, 0);
  EXPECT_FALSE(inChatAfter);
  EXPECT_FALSE(frozenAfter);
  // The local screen is back, the caller's terminal shows it again, and the cursor stands
  // where it stood.
  const VideoBuffer& video = afterChat.video;
  EXPECT_EQ(LocalRowText(video, 0), "the screen before");
  EXPECT_EQ(LocalRowText(video, 4), "         a second line");
  EXPECT_EQ(video.CursorColumn(), before.video.CursorColumn());
  EXPECT_EQ(video.CursorRow(), before.video.CursorRow());
  CallerScreen caller;
  Show(caller, afterChat.sent);
  EXPECT_EQ(ScreenMismatch(video, caller, 23), "");
  EXPECT_EQ(caller.CursorColumn(), before.video.CursorColumn());
  EXPECT_EQ(caller.CursorRow(), before.video.CursorRow());
  // The screen is as it was, and the status line drawn again shows the chat wish gone.
  for (int row = 0; row < kScreenRows - 1; ++row) {
    EXPECT_EQ(LocalRowText(video, row), LocalRowText(before.video, row)) << "row " << row + 1;
  }
  EXPECT_NE(LocalRowText(before.video, 24).find("[WANTS CHAT]"), std::string::npos);
  EXPECT_EQ(LocalRowText(video, 24).find("[WANTS CHAT]"), std::string::npos);
}

TEST_F(StartChatTest, WantsChatIsWrittenBackOff) {
  board.exitInfo.WantsChat = 1;
  KeyScript keys = AltC();
  keys.Sysop("\x1B").Caller("q");
  RunWithAltC();
  EXPECT_EQ(FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS")).WantsChat, 0);
}

TEST_F(StartChatTest, TheSpeakerIsSilenced) {
  KeyScript keys = AltC();
  keys.Sysop("\x1B").Caller("q");
  RunWithAltC([&](Door&) { sim.speaker.ToneOn(800); });
  ASSERT_GE(sim.speaker.events.size(), 2u);
  EXPECT_TRUE(sim.speaker.events[1].starts_with("off@"));
}

// ---- the form each caller gets ----

TEST_F(StartChatTest, APlainCallerGetsTheLineChatAndCtrlSDoesNothing) {
  UseMode(CallerMode::Plain);
  KeyScript keys = AltC();
  keys.Sysop("\x13").Sysop("still line");
  WatchAt(keys.Now() + 50);
  keys.Sysop("\x1B").Caller("q");
  RunWithAltC();
  EXPECT_NE(during.sent.find("Sysop breaking in for a chat:\r\n"), std::string::npos);
  EXPECT_NE(during.sent.find("still line"), std::string::npos);
  EXPECT_EQ(Count(during.sent, "Sysop breaking in"), 1u);
  EXPECT_NE(Sent().find("Sysop chat mode ended"), std::string::npos);
}

TEST_F(StartChatTest, NimbChatAvtStartsAnAnsiCallerInTheLineChatAndCtrlSSwitches) {
  sim.os.SetEnv("NIMBCHAT", "avt");
  KeyScript keys = AltC();
  keys.Sysop("in the line chat");
  Snapshot line;
  sim.clock.At(keys.Now() + 50, [&] { line = {sim.line.sent, door->Video}; });
  keys.Sysop("\x13").Sysop("in the split screen");
  WatchAt(keys.Now() + 50);
  keys.Sysop("\x1B").Caller("q");
  RunWithAltC();
  EXPECT_NE(line.sent.find("Sysop breaking in for a chat:"), std::string::npos);
  EXPECT_EQ(line.sent.find("Sysop's Chat"), std::string::npos);
  EXPECT_EQ(LocalRowText(during.video, 0), "Sysop's Chat");
  EXPECT_EQ(LocalRowText(during.video, 1), "in the split screen");
  // Leaving the line chat for the split screen is no end of the chat.
  EXPECT_EQ(during.sent.find("Sysop chat mode ended"), std::string::npos);
}

TEST_F(StartChatTest, CtrlSGoesFromTheSplitScreenToTheLineChatAndBack) {
  KeyScript keys = AltC();
  keys.Sysop("\x13").Sysop("line").Sysop("\x13").Sysop("split again");
  WatchAt(keys.Now() + 50);
  keys.Sysop("\x1B").Caller("q");
  RunWithAltC();
  EXPECT_EQ(Count(during.sent, "Sysop breaking in for a chat:"), 1u);
  EXPECT_EQ(Count(during.sent, "Sysop's Chat"), 2u);
  // A new split screen starts with empty windows.
  EXPECT_EQ(LocalRowText(during.video, 1), "split again");
}

TEST_F(StartChatTest, AShortScreenGetsTheLineChatAndCtrlSDoesNothing) {
  board.exitInfo.ScreenLength = 3;
  KeyScript keys = AltC();
  keys.Sysop("\x13");
  WatchAt(keys.Now() + 50);
  keys.Sysop("\x1B").Caller("q");
  RunWithAltC();
  EXPECT_NE(during.sent.find("Sysop breaking in for a chat:"), std::string::npos);
  EXPECT_EQ(during.sent.find("Sysop's Chat"), std::string::npos);
}

TEST_F(StartChatTest, AnExternalChatCommandRunsInsteadOfTheForms) {
  board.config.ExternalChatCommand = "C:\\DOOR\\CHATTER.EXE *N";
  KeyScript keys = AltC();
  keys.Caller("q");
  RunWithAltC();
  ASSERT_EQ(sim.os.ProgramRuns().size(), 1u);
  EXPECT_EQ(sim.os.ProgramRuns()[0].argv, (std::vector<std::string>{"C:\\DOOR\\CHATTER.EXE", "1"}));
  EXPECT_EQ(Sent().find("Sysop's Chat"), std::string::npos);
}

TEST_F(StartChatTest, ShiftHeldRunsTheLineChatInsteadOfTheExternalCommand) {
  board.config.ExternalChatCommand = "C:\\DOOR\\CHATTER.EXE";
  KeyScript keys(sim);
  keys.Then([this] {
    sim.keyboard.shiftFlags = kShiftRight;
    sim.keyboard.Extended(kScanAltC);
  });
  keys.Then([this] { sim.keyboard.shiftFlags = 0; });
  keys.Sysop("typed");
  WatchAt(keys.Now() + 50);
  keys.Sysop("\x1B").Caller("q");
  RunWithAltC();
  EXPECT_TRUE(sim.os.ProgramRuns().empty());
  EXPECT_NE(during.sent.find("Sysop breaking in for a chat:"), std::string::npos);
  EXPECT_NE(during.sent.find("typed"), std::string::npos);
}

TEST_F(StartChatTest, AnEmsiChatTerminalGetsTheEmsiChatDespiteTheExternalCommand) {
  board.config.ExternalChatCommand = "C:\\DOOR\\CHATTER.EXE";
  board.exitInfo.EmsiSession = 1;
  board.exitInfo.EmsiCapabilities = "CHT";
  sim.clock.When([this] { return sim.line.sent.find(kEmsiChatRequest) != std::string::npos; },
                 [this] { sim.line.Type(std::string(kEmsiAck)); });
  KeyScript keys = AltC();
  keys.Caller("from the terminal");
  WatchAt(keys.Now() + 50);
  keys.Sysop("\x1B").Caller("q");
  RunWithAltC();
  EXPECT_TRUE(sim.os.ProgramRuns().empty());
  EXPECT_EQ(LocalRowText(during.video, 12), "from the terminal");
  EXPECT_EQ(during.sent.find("from the terminal"), std::string::npos);
}

TEST_F(StartChatTest, AFailedEmsiHandshakeFallsBackToTheSplitScreenSilently) {
  board.exitInfo.EmsiSession = 1;
  board.exitInfo.EmsiCapabilities = "CHT";
  std::uint64_t splitAt = 0;
  sim.clock.When([this] { return sim.line.sent.find("Sysop's Chat") != std::string::npos; },
                 [&] { splitAt = sim.clock.ElapsedMilliseconds(); });
  AltC();
  // The handshake takes what the line brings, looking for its reply; afterwards the caller's
  // keys reach the split screen.
  sim.clock.At(2000, [this] { sim.line.Type("noise"); });
  sim.clock.At(35000, [this] { sim.line.Type("typed later"); });
  sim.clock.At(40000, [this] { sim.keyboard.Type("\x1B"); });
  sim.clock.At(41000, [this] { sim.line.Type("q"); });
  WatchAt(39000);
  RunWithAltC();
  EXPECT_EQ(Count(during.sent, kEmsiChatRequest), 3u);
  EXPECT_NEAR(static_cast<double>(splitAt), 1100.0 + 30100.0, 400.0);
  EXPECT_EQ(LocalRowText(during.video, 12), "typed later");
  // Nothing but the packets and the split screen: no message to either side.
  const std::size_t lastPacket = during.sent.rfind(kEmsiChatRequest) + kEmsiChatRequest.size();
  EXPECT_TRUE(during.sent.substr(lastPacket).starts_with(":\b \b\x1B[0;36m\x1B[2J\x1B[H"))
      << during.sent.substr(lastPacket, 40);
}

// ---- ALT-C inside and after a chat ----

TEST_F(StartChatTest, AltCInsideAChatDoesNothingAndAfterItOpensANewOne) {
  KeyScript keys = AltC();
  keys.SysopKey(kScanAltC).Sysop("same chat");
  WatchAt(keys.Now() + 50);
  keys.Sysop("\x1B");
  keys.SysopKey(kScanAltC).Sysop("\x1B").Caller("q");
  RunWithAltC();
  EXPECT_EQ(LocalRowText(during.video, 1), "same chat");
  EXPECT_EQ(Count(during.sent, "Sysop's Chat"), 1u);
  // The second ALT-C after the first chat drew the chat screen again.
  EXPECT_EQ(Count(Sent(), "Sysop's Chat"), 2u);
}

// ---- the caller's time ----

TEST_F(StartChatTest, NoMinuteIsChargedDuringTheChatAndMinutesAreChargedAfterIt) {
  board.exitInfo.TimeLeftMinutes = 30;
  sim.clock.At(1000, [this] { sim.keyboard.Extended(kScanAltC); });
  KeyScript keys(sim, 1000, 60000);  // a key a minute: the caller is never idle long
  keys.Sysop("a").Caller("b").Sysop("c").Caller("d").Sysop("\x1B");
  sim.clock.At(keys.Now() + 100, [this] { sim.line.Type("q"); });
  std::uint16_t afterChat = 0;
  std::uint16_t later = 0;
  EXPECT_EQ(RunWithAltC({},
                        [&](Door& d) {
                          afterChat = d.Record().TimeLeftMinutes;
                          for (int i = 0; i < 2; ++i) d.Keys.Pause(62500);
                          later = d.Record().TimeLeftMinutes;
                        }),
            0);
  // Five minutes of chat, nothing charged for them.
  EXPECT_EQ(afterChat, 30);
  EXPECT_EQ(later, 28);
}

TEST_F(StartChatTest, AnAltCChatStillCountsTheCallersInactivity) {
  AltC();
  RunWithAltC();
  EXPECT_NE(sim.os.ReadFile("RA/RA.LOG").find("Keyboard inactivity timeout. User disconnected."),
            std::string::npos);
  EXPECT_GE(sim.clock.ElapsedMilliseconds(), 4u * 60000u);
}

}  // namespace
}  // namespace nimb::test
