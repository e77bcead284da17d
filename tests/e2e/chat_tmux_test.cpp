// The chat in the real program: the caller on a pty with libvterm as its terminal, the sysop at
// a tmux pane. ALT-C opens the chat, both sides type, ESC ends it, and both terminals show again
// what they showed before; the line chat of a plain caller writes a capture file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// The main screen as a plain caller and the sysop see it: the field follows the screen on
// row 23, a plain terminal cannot move up.
ScreenRows PlainMainScreen() {
  ScreenRows rows = MainScreenWithReasonField();
  std::replace(rows[17].begin(), rows[17].end(), '.', ' ');
  rows[22] = std::string(kInstalledReasonField.column - 1, ' ') +
             std::string(static_cast<std::size_t>(kInstalledReasonField.length), '.');
  return rows;
}

ScreenRows Joined(ScreenRows rows, const ScreenRows& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// What stays on a screen of `count` rows when `rows` scrolled through it.
ScreenRows LastRows(const ScreenRows& rows, std::size_t count) {
  return ScreenRows(rows.end() - static_cast<std::ptrdiff_t>(std::min(count, rows.size())),
                    rows.end());
}

class ChatTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    site.InstallDoor();
  }

  // The board for a caller with these ExitInfo attributes.
  void MakeBoard(int attribute1, const std::string& externalChat = "") {
    site.MakeBoard(R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "ChatTitle": "Sysop's Chat",
                 "ExternalChatCommand": ")" +
                   externalChat + R"("},
      "exitinfo": {"UserName": "Jane Caller", "BaudRate": 19200, "Attribute1": )" +
                   std::to_string(attribute1) + R"(},
      "dorinfo": {"ComPort": 1}
    })");
  }

  // Makes the board and starts the door at the tmux pane, the caller on a pty; returns once
  // both see the reason field.
  void Start(int attribute1, const std::string& externalChat = "") {
    MakeBoard(attribute1, externalChat);
    site.StartDoorIn(sysop, {{"NIMB_COM1", caller.DoorSetting()}});
    // A plain terminal cannot move up: for a plain caller the field follows the screen, on
    // row 23, on both screens.
    const InputField field =
        attribute1 == 0 ? InputField{kInstalledReasonField.column, 23, kInstalledReasonField.length,
                                     kInstalledReasonField.fill}
                        : kInstalledReasonField;
    ASSERT_TRUE(WaitForField(caller, field)) << "no reason field on the caller's screen";
    ASSERT_TRUE(WaitForField(sysop, field)) << "no reason field on the sysop's screen";
    EXPECT_PRED_FORMAT2(SameRows, attribute1 == 0 ? PlainMainScreen() : MainScreenWithReasonField(),
                        caller.Rows());
    callerBefore = caller.Rows();
    sysopBefore = sysop.Rows();
  }

  // Both terminals show again what they showed before the chat (the caller's above the
  // sysop's status line).
  void ExpectBothAsBefore() {
    EXPECT_PRED_FORMAT2(SameRows, sysopBefore, sysop.RowsOnceShown(sysopBefore));
    EXPECT_TRUE(caller.WaitForRows(callerBefore));
    EXPECT_PRED_FORMAT2(SameRows, callerBefore, caller.Rows());
  }

  // The caller answers the reason prompt with Enter: no page, the door ends.
  void EndDoor() {
    caller.Type("\r");
    EXPECT_EQ(sysop.WaitForExit(), 0);
  }

  DoorSite site;
  CallerLine caller;
  TmuxSession sysop;
  ScreenRows callerBefore;
  ScreenRows sysopBefore;
};

TEST_F(ChatTmux, SplitScreenWithAnAnsiCaller) {
  ASSERT_NO_FATAL_FAILURE(Start(8));

  sysop.Keys({"M-c"});
  ASSERT_TRUE(sysop.WaitForText("Sysop's Chat", 0));
  ASSERT_TRUE(caller.WaitForScreen(
      [](const CallerScreen& screen) { return screen.RowText(11) == "Jane Caller"; }));
  sysop.Type("hello from the sysop");
  ASSERT_TRUE(sysop.WaitForText("hello from the sysop", 1));
  caller.Type("hi from the caller");
  ASSERT_TRUE(caller.WaitForScreen(
      [](const CallerScreen& screen) { return screen.RowText(12) == "hi from the caller"; }));
  sysop.Keys({"Enter"});
  sysop.Type("second line");

  // Each terminal shows the two windows with each side's text in its rows; the sysop's status
  // line stays.
  ScreenRows chat(23);
  chat[0] = "Sysop's Chat";
  chat[1] = "hello from the sysop";
  chat[2] = "second line";
  chat[11] = "Jane Caller";
  chat[12] = "hi from the caller";
  EXPECT_TRUE(caller.WaitForRows(chat));
  EXPECT_PRED_FORMAT2(SameRows, chat, caller.Rows());
  ScreenRows sysopChat = chat;
  sysopChat.insert(sysopChat.end(), sysopBefore.begin() + 23, sysopBefore.end());
  EXPECT_PRED_FORMAT2(SameRows, sysopChat, sysop.RowsOnceShown(sysopChat));

  sysop.Keys({"Escape"});
  ExpectBothAsBefore();
  EndDoor();
}

TEST_F(ChatTmux, LineChatWithAPlainCallerAndACaptureFile) {
  ASSERT_NO_FATAL_FAILURE(Start(0));

  sysop.Keys({"M-c"});
  ASSERT_TRUE(caller.WaitForText("Sysop breaking in for a chat:"));
  ASSERT_TRUE(sysop.WaitForText("\u25A0 Press ^A for capture, or ^S for splitscreen chat."));
  sysop.Keys({"C-a"});
  ASSERT_TRUE(sysop.WaitForText("\u25A0 Logfilename:"));
  sysop.Type("chat.log");
  sysop.Keys({"Enter"});
  ASSERT_TRUE(sysop.WaitForText("\u25A0 Logfile created."));
  // ^S does nothing for a plain caller.
  sysop.Keys({"C-s"});
  sysop.Type("Hello caller");
  sysop.Keys({"Enter"});
  ASSERT_TRUE(caller.WaitForText("Hello caller"));
  caller.Type("Hello sysop\r");
  ASSERT_TRUE(sysop.WaitForText("Hello sysop"));
  sysop.Type("bye");
  ASSERT_TRUE(caller.WaitForText("bye"));
  EXPECT_EQ(caller.Received().find("Logfile"), std::string::npos);
  // The chat's lines scroll the screen up; the capture's notices are the sysop's alone.
  const ScreenRows callerChat =
      LastRows(Joined(PlainMainScreen(),
                      {"", "Sysop breaking in for a chat:", "Hello caller", "Hello sysop", "bye"}),
               kTerminalRows);
  EXPECT_TRUE(caller.WaitForRows(callerChat));
  EXPECT_PRED_FORMAT2(SameRows, callerChat, caller.Rows());
  const ScreenRows sysopChat = WithBanner(LastRows(
      Joined(PlainMainScreen(), {"", "Sysop breaking in for a chat:",
                                 "\u25A0 Press ^A for capture, or ^S for splitscreen chat.",
                                 "\u25A0 Logfilename: chat.log", "\u25A0 Logfile created.",
                                 "Hello caller", "Hello sysop", "bye"}),
      23));
  EXPECT_PRED_FORMAT2(SameRows, sysopChat, sysop.RowsOnceShown(sysopChat));

  sysop.Keys({"Escape"});
  ASSERT_TRUE(caller.WaitForText("Sysop chat mode ended"));
  EXPECT_PRED_FORMAT2(SameRows, sysopBefore, sysop.RowsOnceShown(sysopBefore));
  // A plain terminal cannot be cleared or moved up: it shows the sysop's screen again below
  // the chat's last line, row by row.
  const ScreenRows callerAfter = Joined({"Sysop chat mode ended", ""}, PlainMainScreen());
  EXPECT_TRUE(caller.WaitForRows(callerAfter));
  EXPECT_PRED_FORMAT2(SameRows, callerAfter, caller.Rows());
  EndDoor();

  const std::string log = site.BoardFile("chat.log");
  const std::string rule(79, '\xC4');
  EXPECT_TRUE(log.starts_with("\r\n\xFE Logfile opened at ")) << log;
  EXPECT_NE(log.find("\r\n\xFE Chatting with user: Jane Caller\r\n" + rule +
                     "\r\nHello caller\r\nHello sysop\r\nbye\r\n"),
            std::string::npos)
      << log;
}

// The line chat of a plain caller with the capture file's name asked for, and the call ended
// by the caller's hang-up (true) or by the sysop's ALT-H.
class CaptureTmux : public ChatTmux, public ::testing::WithParamInterface<bool> {
 protected:
  void AskForTheName() {
    ASSERT_NO_FATAL_FAILURE(Start(0));
    sysop.Keys({"M-c"});
    ASSERT_TRUE(sysop.WaitForText("\u25A0 Press ^A for capture, or ^S for splitscreen chat."));
    sysop.Keys({"C-a"});
    ASSERT_TRUE(sysop.WaitForText("\u25A0 Logfilename:"));
  }

  void EndTheCall() {
    if (GetParam()) {
      caller.HangUp();
    } else {
      sysop.Keys({"M-h"});
    }
  }

  // The door ended on its own as after a lost carrier.
  void ExpectTheDoorEnded() {
    EXPECT_EQ(sysop.WaitForExit(), 0) << "the door did not notice";
    EXPECT_TRUE(site.BoardFile("RA.LOG").ends_with(" Carrier lost.\r\n"))
        << site.BoardFile("RA.LOG");
  }
};

// The file name's prompt is a wait like every other: the door ends while it is open, and no
// file is made.
TEST_P(CaptureTmux, TheFileNamePromptEndsTheDoor) {
  ASSERT_NO_FATAL_FAILURE(AskForTheName());
  sysop.Type("cha");
  ASSERT_TRUE(sysop.WaitForText("\u25A0 Logfilename: cha"));
  EndTheCall();
  ExpectTheDoorEnded();
  EXPECT_FALSE(fs::exists(site.Board() / "cha"));
}

// The line being typed when the call ends is the capture file's last line.
TEST_P(CaptureTmux, TheUnfinishedLineIsTheFilesLast) {
  ASSERT_NO_FATAL_FAILURE(AskForTheName());
  sysop.Type("chat.log");
  sysop.Keys({"Enter"});
  ASSERT_TRUE(sysop.WaitForText("\u25A0 Logfile created."));
  sysop.Type("done");
  sysop.Keys({"Enter"});
  caller.Type("half a li");
  ASSERT_TRUE(sysop.WaitForText("half a li"));
  EndTheCall();
  ExpectTheDoorEnded();
  const std::string log = site.BoardFile("chat.log");
  EXPECT_TRUE(log.ends_with("\r\ndone\r\nhalf a li\r\n")) << log;
}

INSTANTIATE_TEST_SUITE_P(Chat, CaptureTmux, ::testing::Bool(), [](const auto& test) {
  return std::string(test.param ? "CallerHangsUp" : "SysopsAltH");
});

TEST_F(ChatTmux, AnExternalChatProgramRunsUnlessShiftIsHeld) {
  // The board's chat program: a script that notes its node number and ends.
  const fs::path marker = site.Door() / "chat-program-ran";
  fs::create_directories(site.Board());
  WriteFile(site.Board() / "CHAT.SH", "#!/bin/sh\necho \"node $1\" >> " + marker.string() + "\n");
  fs::permissions(site.Board() / "CHAT.SH", fs::perms::owner_all);
  ASSERT_NO_FATAL_FAILURE(Start(8, "C:\\\\CHAT.SH *N"));

  sysop.Keys({"M-c"});
  ASSERT_TRUE(Eventually([&] { return fs::exists(marker); }));
  ExpectBothAsBefore();
  EXPECT_EQ(caller.Received().find("Sysop breaking in"), std::string::npos);

  // Alt with a capital C is Shift held: the built-in line chat instead.
  sysop.Keys({"M-C"});
  ASSERT_TRUE(caller.WaitForText("Sysop breaking in for a chat:"));
  sysop.Keys({"Escape"});
  EXPECT_TRUE(caller.WaitForText("Sysop chat mode ended"));
  ExpectBothAsBefore();
  EndDoor();
  EXPECT_EQ(ReadFile(marker), "node 1\n");
}

// What a plain caller's terminal got of the sysop's typing in the line chat: the bytes after
// the chat's first text, without the line ends of its wrapped lines.
std::string TypedInTheLineChat(const std::string& received) {
  const std::string start = "Sysop breaking in for a chat:\r\n";
  const std::size_t at = received.find(start);
  if (at == std::string::npos) return {};
  std::string typed;
  for (const char c : received.substr(at + start.size())) {
    if (c != '\r' && c != '\n') typed += c;
  }
  return typed;
}

// A paste far longer than the sysop's keyboard holds keys: letters and digits without a blank,
// so the line chat breaks its lines where they stand.
std::string LongPaste() {
  const std::string_view characters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string paste;
  for (std::size_t i = 0; i < 1000; ++i) paste += characters[i % characters.size()];
  return paste;
}

// The sysop opens the line chat, pastes LongPaste(), which the caller receives whole and in
// order, and ends the chat.
void PasteInTheLineChat(TmuxSession& sysop, CallerLine& caller) {
  sysop.Keys({"M-c"});
  ASSERT_TRUE(caller.WaitForText("Sysop breaking in for a chat:"));
  ASSERT_TRUE(sysop.WaitForText("\u25A0 Press ^A for capture, or ^S for splitscreen chat."));
  const std::string paste = LongPaste();
  sysop.Type(paste);
  EXPECT_TRUE(caller.WaitForText(paste.substr(paste.size() - 20)));
  EXPECT_EQ(TypedInTheLineChat(caller.Received()), paste);
  sysop.Keys({"Escape"});
  ASSERT_TRUE(caller.WaitForText("Sysop chat mode ended"));
}

// Every key of a paste into the sysop's terminal reaches the caller, in order, however far the
// paste runs ahead of the door.
TEST_F(ChatTmux, APasteIntoTheSysopsTerminalReachesTheCallerWhole) {
  ASSERT_NO_FATAL_FAILURE(Start(0));
  ASSERT_NO_FATAL_FAILURE(PasteInTheLineChat(sysop, caller));
  EndDoor();
}

// The same from a console attached to a door without a terminal of its own.
TEST_F(ChatTmux, APasteIntoAnAttachedConsoleReachesTheCallerWhole) {
  MakeBoard(0);
  const std::string socket = (site.Door() / "console" / "node1.sock").string();
  ProcessOptions options;
  options.env["NIMB_CONSOLE_SOCKET"] = socket;
  auto door = site.StartDoor(caller, options);
  const InputField field{kInstalledReasonField.column, 23, kInstalledReasonField.length,
                         kInstalledReasonField.fill};
  ASSERT_TRUE(WaitForField(caller, field)) << "no reason field";
  sysop.Start({NIMBTOOL_BINARY, "attach", socket});
  ASSERT_TRUE(WaitForField(sysop, field)) << "no reason field on the attached console";
  ASSERT_NO_FATAL_FAILURE(PasteInTheLineChat(sysop, caller));
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
}

}  // namespace
}  // namespace nimb::test
