// The built program on what once crashed it, hung it or misled the board, the caller on a real
// line: a node message that clears the screen, a screen that shows itself, a self-making AVATAR
// repeat, a code cut off at the end of a screen, a reason column of 0, a SAUCE record behind a
// screen, a cursor key whose bytes arrive apart, and a caller's record that cannot be written
// back. The door goes on, and ends through its shut-down with the record written back and the
// exit code the board must hear.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/records.h"
#include "e2e/main_screen.h"
#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/test_board.h"
#include "terminal/output_device.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// The caller's terminal as the record's attributes describe it.
enum class Terminal { Plain, Ansi, Avatar };

std::string Board(Terminal terminal, bool multiLine = false) {
  const int attribute1 = terminal == Terminal::Plain ? 0 : 8;
  const int attribute2 = terminal == Terminal::Avatar ? 2 : 0;
  return R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "MultiLine": )" +
         std::to_string(multiLine ? 1 : 0) + R"(},
    "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200,
                 "Attribute1": )" +
         std::to_string(attribute1) + R"(, "Attribute2": )" + std::to_string(attribute2) + R"(},
    "dorinfo": {"ComPort": 1},
    "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
  })";
}

std::string InstalledFile(const fs::path& name) {
  return ReadFile(fs::path(SOURCE_ROOT) / "share" / name);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A text of the installed main screen, shown once per showing of it.
constexpr const char* kMainScreenText = "s y s o p   p a g e r";

class HardeningEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { site.InstallDoor(); }

  void MakeBoard(Terminal terminal, bool multiLine = false) {
    site.MakeBoard(Board(terminal, multiLine));
    record = site.BoardFile("EXITINFO.BBS");
  }
  void SetMainScreen(const std::string& bytes) {
    WriteFile(site.Door() / "ANSIS" / "ZOMBAIN.ANS", bytes);
  }

  // The caller answers the reason prompt with Enter (no reason): the door shows the credits
  // and ends normally, the record written back.
  void EndWithAnEmptyReason(CallerLine& caller, ChildProcess& door) {
    caller.Type("\r");
    const ProcessResult result = door.Wait();
    EXPECT_FALSE(result.timedOut) << "the door did not end";
    EXPECT_TRUE(result.exited) << "killed by signal " << result.code;
    EXPECT_EQ(result.code, 0) << result.err;
    ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  }

  DoorSite site;
  std::string record;  // the caller's record as the board wrote it
};

// Another node's user wrote a message whose text clears the screen: it is shown once and
// deleted, and the door goes on to its main screen.
TEST_F(HardeningEndToEnd, ANodeMessageThatClearsTheScreenIsShownOnceAndDeleted) {
  MakeBoard(Terminal::Ansi, true);
  WriteFile(site.Board() / "NODE2.RA", "A word from node 1`s:\r\n");
  CallerLine caller;
  auto door = site.StartDoor(caller);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
  EXPECT_EQ(Count(caller.Received(), "A word from node 1"), 1u);
  EXPECT_FALSE(fs::exists(site.Board() / "NODE2.RA"));
  EndWithAnEmptyReason(caller, *door);
}

// Another node's user typed the message, on a board that allows text commands: its codes
// colour the text and show values, while a code that would run a program, show a file or hang
// up is shown as it was typed, its control byte in caret notation.
TEST_F(HardeningEndToEnd, ANodeMessageRunsNothingAndShowsNoFile) {
  const fs::path secret = site.Board() / "SECRET.TXT";
  const struct {
    const char* what;
    std::string message;
    std::string shown;
  } cases[] = {
      {"a text command", "hi\x18/usr/bin/touch P6|", "hi^X/usr/bin/touch P6|"},
      {"a file", "hi\x0B!" + secret.string() + "|", "hi^K!" + secret.string() + "|"},
      {"a hang-up", "hi\x0Bx bye", "hi^Kx bye"},
      {"colour and values",
       "`F14:hi \x06"
       "A, \x0B"
       "W!",
       "hi Jane Caller, 02!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeBoard(Terminal::Ansi, true);
    ASSERT_EQ(FromBytes<SystemConfig>(site.BoardFile("CONFIG.RA")).TextCommandsAllowed, 1);
    WriteFile(secret, "TOPSECRET-4711\r\n");
    WriteFile(site.Board() / "NODE2.RA", c.message + "\r\n");
    CallerLine caller;
    auto door = site.StartDoor(caller);
    ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
    EXPECT_NE(caller.Received().find(c.shown), std::string::npos) << caller.Received();
    EXPECT_EQ(caller.Received().find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(caller.Received().find('`'), std::string::npos);
    EXPECT_FALSE(fs::exists(site.Board() / "NODE2.RA"));
    EndWithAnEmptyReason(caller, *door);
    EXPECT_FALSE(fs::exists(site.Board() / "P6"));
    EXPECT_FALSE(fs::exists(site.Door() / "P6"));
    EXPECT_EQ(site.BoardFile("RA.LOG").find("Carrier lost"), std::string::npos);
  }
}

// The main screen shows itself through Ctrl-K !NAME|: the inner showing is refused.
TEST_F(HardeningEndToEnd, AScreenThatShowsItselfIsShownOnce) {
  MakeBoard(Terminal::Ansi);
  const fs::path screen = site.Door() / "ANSIS" / "ZOMBAIN.ANS";
  SetMainScreen("\x0B!" + screen.string() + "|" + InstalledFile("ANSIS/ZOMBAIN.ANS"));
  CallerLine caller;
  auto door = site.StartDoor(caller);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
  EXPECT_EQ(Count(caller.Received(), kMainScreenText), 1u);
  EndWithAnEmptyReason(caller, *door);
}

// An AVATAR pattern repeat whose pattern makes the same repeat again: its expansion is bounded
// and the door goes on.
TEST_F(HardeningEndToEnd, ASelfMakingAvatarRepeatEnds) {
  MakeBoard(Terminal::Avatar);
  SetMainScreen(std::string("\x16\x19\x07\xD1\x16\x00\x16\x19\x07\xD1\x16", 11) +
                InstalledFile("ANSIS/ZOMBAIN.ANS"));
  CallerLine caller;
  auto door = site.StartDoor(caller);
  // The field is drawn in AVATAR codes, which the caller's terminal does not know: its fill
  // repeated (^Y) after the main screen shows it is there.
  ASSERT_TRUE(caller.WaitForText(std::string("\x19.\x38", 3))) << "no reason field";
  EndWithAnEmptyReason(caller, *door);
}

// A 900-byte run of repeats of repeats, each of which alone makes 65,025 bytes: the main screen's
// repeats together send the caller at most the bound of one display, and the screen after them
// is shown.
TEST_F(HardeningEndToEnd, AScreenOfRepeatsSendsABoundedAmount) {
  MakeBoard(Terminal::Avatar);
  const std::string square = std::string("\x16\x19\x05") + "\x16\x19\x01" + "x\xFF" + "\xFF";
  std::string repeats;
  for (int i = 0; i < 100; ++i) repeats += square;
  SetMainScreen(repeats + InstalledFile("ANSIS/ZOMBAIN.ANS"));
  CallerLine caller;
  auto door = site.StartDoor(caller);
  // The field is drawn in AVATAR codes, which the caller's terminal does not know: its fill
  // repeated (^Y) after the main screen shows it is there.
  ASSERT_TRUE(caller.WaitForText(std::string("\x19.\x38", 3), Deadline(std::chrono::seconds(60))))
      << "no reason field";
  const std::string received = caller.Received();
  const auto xs = static_cast<std::size_t>(std::count(received.begin(), received.end(), 'x'));
  EXPECT_LE(xs, kMaxDisplayRepeatOutput);
  EXPECT_GE(xs, 100u) << "each repeat is written at least once";
  EXPECT_NE(received.find(kMainScreenText), std::string::npos);
  EndWithAnEmptyReason(caller, *door);
}

// A screen cut off inside Ctrl-K ! ends there: what the door writes next is not taken for the
// name of a file.
TEST_F(HardeningEndToEnd, ACodeCutOffAtTheEndOfAScreenLeavesTheFieldDrawn) {
  MakeBoard(Terminal::Ansi);
  SetMainScreen(InstalledFile("ANSIS/ZOMBAIN.ANS") + "\x0B!");
  CallerLine caller;
  auto door = site.StartDoor(caller);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
  EndWithAnEmptyReason(caller, *door);
}

// A reason column of 0 for a plain caller, whose cursor moves by writing: the field starts in
// column 1 of the row below the screen (a plain terminal cannot move up).
TEST_F(HardeningEndToEnd, AReasonColumnOf0ForAPlainCallerPutsTheFieldInColumn1) {
  MakeBoard(Terminal::Plain);
  std::string config = InstalledFile("DIE_ZOMB.CFG");
  config.replace(0, config.find(' '), "0");
  WriteFile(site.Door() / "DIE_ZOMB.CFG", config);
  CallerLine caller;
  auto door = site.StartDoor(caller);
  const InputField field{1, 23, kInstalledReasonField.length, kInstalledReasonField.fill};
  ASSERT_TRUE(WaitForField(caller, field)) << "no reason field";
  EndWithAnEmptyReason(caller, *door);
}

// Art as it is made: the picture, a Ctrl-Z, a comment block and the SAUCE record describing it.
std::string WithSauce(const std::string& picture) {
  std::string comment = "COMNT" + std::string("made for the pager \x01 by hand");
  comment.resize(5 + 64, ' ');
  std::string sauce = "SAUCE00";
  auto field = [&sauce](std::string text, std::size_t size) {
    text.resize(size, ' ');
    sauce += text;
  };
  field("zOMBREl main screen", 35);  // title
  field("a sysop", 20);              // author
  field("the board", 20);            // group
  field("20261225", 8);              // date
  const auto size = static_cast<std::uint32_t>(picture.size());
  for (int shift = 0; shift < 32; shift += 8) sauce += static_cast<char>((size >> shift) & 0xFF);
  sauce += '\x01';                              // a character picture
  sauce += '\x01';                              // in ANSI
  sauce += std::string("\x50\x00\x18\x00", 4);  // 80 columns, 24 lines
  sauce += std::string(4, '\0');                // no further numbers
  sauce += '\x01';                              // one comment line
  sauce += '\0';                                // no flags
  sauce += std::string(22, '\0');               // no font
  return picture + "\x1A" + comment + sauce;
}

// A screen with a SAUCE record: its bytes are never shown or carried out, so no Ctrl-A of the
// comment waits for an extra Enter and the height's Ctrl-X swallows nothing.
TEST_F(HardeningEndToEnd, ASauceRecordNeverReachesTheCaller) {
  MakeBoard(Terminal::Ansi);
  const std::string art = WithSauce(InstalledFile("ANSIS/ZOMBAIN.ANS"));
  ASSERT_EQ(art.size() - art.rfind("SAUCE00"), 128u);
  SetMainScreen(art);
  CallerLine caller;
  auto door = site.StartDoor(caller);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  EXPECT_PRED_FORMAT2(SameRows, MainScreenWithReasonField(), caller.Rows());
  EndWithAnEmptyReason(caller, *door);
  for (const char* part : {"COMNT", "made for the pager", "SAUCE00", "zOMBREl main screen"}) {
    EXPECT_EQ(caller.Received().find(part), std::string::npos) << part;
  }
}

// The caller's record is replaced, once the door has read it, by a FIFO or by a directory. The
// door refuses both for the write-back, never waiting for a reader at the FIFO's other end: a
// FIFO is no file the record could go back to. Both end alike, as a record that could not be
// written back ends (and say so in the board's log alike), and nothing reaches the FIFO.
TEST_F(HardeningEndToEnd, ARecordReplacedByAFifoCannotBeWrittenBackAsADirectoryCannot) {
  struct End {
    ProcessResult result;
    std::vector<std::string> failures;  // the run-time failures in the board's log
  };
  const std::regex failure(R"(RA02 Runtime error [0-9]+ at [0-9A-F]{4}:[0-9A-F]{4} within door)");
  std::map<std::string, End> ends;
  for (const std::string replacement : {"directory", "fifo"}) {
    SCOPED_TRACE(replacement);
    DoorSite here;
    here.InstallDoor();
    here.MakeBoard(Board(Terminal::Ansi));
    CallerLine caller;
    auto door = here.StartDoor(caller);
    ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
    const fs::path exitInfo = here.Board() / "EXITINFO.BBS";
    fs::remove(exitInfo);
    if (replacement == "fifo") {
      ASSERT_EQ(mkfifo(exitInfo.c_str(), 0600), 0);
    } else {
      fs::create_directory(exitInfo);
    }
    caller.Type("\r");
    End& end = ends[replacement];
    end.result = door->Wait();
    ASSERT_FALSE(end.result.timedOut) << "the door did not end";
    const std::string log = here.BoardFile("RA.LOG");
    for (auto at = std::sregex_iterator(log.begin(), log.end(), failure);
         at != std::sregex_iterator(); ++at) {
      end.failures.push_back(at->str().substr(0, at->str().find(" at ")));
    }
    EXPECT_EQ(fs::is_fifo(exitInfo), replacement == "fifo");
  }
  const End& directory = ends["directory"];
  const End& fifo = ends["fifo"];
  EXPECT_EQ(fifo.result.exited, directory.result.exited);
  EXPECT_EQ(fifo.result.code, directory.result.code) << fifo.result.err;
  EXPECT_EQ(fifo.failures, directory.failures);
}

// ---- a cursor key whose bytes arrive apart, on both kinds of line ----

class CursorKeyInPieces : public HardeningEndToEnd,
                          public ::testing::WithParamInterface<CallerLine::Kind> {};

// In the reason field Left moves the cursor back: ESC alone, then "[D" 15 ms later (a cursor
// key at 2400 bps), is the one key.
TEST_P(CursorKeyInPieces, IsOneKey) {
  MakeBoard(Terminal::Ansi);
  // The sysop cannot be paged and there is no emergency offer: the reason leads to the wave.
  std::string config = InstalledFile("DIE_ZOMB.CFG");
  config.replace(config.find("Y      Offer"), 1, "N");
  WriteFile(site.Door() / "DIE_ZOMB.CFG", config);
  WriteFile(site.Board() / "PAGESTAT.RA", "2\r\n");
  CallerLine caller(GetParam());
  auto door = site.StartDoor(caller);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  caller.Type("ab");
  ASSERT_TRUE(caller.WaitForRows(WithReasonTyped(MainScreenWithReasonField(), "ab")));
  caller.Type("\x1B");
  std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the bytes' arrival apart
  caller.Type("[DX");
  const ScreenRows typed = WithReasonTyped(MainScreenWithReasonField(), "aXb");
  EXPECT_TRUE(caller.WaitForRows(typed));
  EXPECT_PRED_FORMAT2(SameRows, typed, caller.Rows());
  caller.Type("\r");
  ASSERT_TRUE(caller.WaitForText("PReSS eNTeR")) << "no wave";
  caller.Type("\r");
  const ProcessResult result = door->Wait();
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(site.DoorFile("ZOMB.LOG").find("REASON ENTERED FOR CHAT: aXb\r\n"), std::string::npos)
      << site.DoorFile("ZOMB.LOG");
  EXPECT_EQ(FromBytes<ExitInfoRecord>(site.BoardFile("EXITINFO.BBS")).PageReason.view(), "aXb");
}

INSTANTIATE_TEST_SUITE_P(EveryLine, CursorKeyInPieces,
                         ::testing::Values(CallerLine::Kind::Pty, CallerLine::Kind::TelnetSocket),
                         [](const ::testing::TestParamInfo<CallerLine::Kind>& line) {
                           return line.param == CallerLine::Kind::Pty ? "Pty" : "TelnetSocket";
                         });

}  // namespace
}  // namespace nimb::test
