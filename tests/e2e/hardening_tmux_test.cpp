// The built program at the sysop's terminal (a tmux pane), the caller on a pty, where the
// sysop's keys matter: ALT-H while a caller's sequence hangs unfinished, while the caller reads
// nothing at all, or while the door reads a giant file, and a macro whose command line holds a
// caller's name full of shell syntax.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "board/records.h"
#include "e2e/main_screen.h"
#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/pty.h"
#include "harness/tmux_session.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// A JSON string of `text`.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A remote ANSI caller's board; the sysop's first macro (ALT-F1) when one is given.
std::string Board(const std::string& userName, const std::string& macro = "") {
  return R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "SysopMacros": [)" +
         Quoted(macro) + R"(]},
    "exitinfo": {"UserName": )" +
         Quoted(userName) + R"(, "BaudRate": 19200, "Attribute1": 8},
    "dorinfo": {"ComPort": 1}
  })";
}

// The bytes the far side of a pty has not read yet.
int Unread(int master) {
  int bytes = 0;
  return ioctl(master, FIONREAD, &bytes) == 0 ? bytes : 0;
}

// Far more than the door sends before its main screen, and less than a pty holds (4 KB).
constexpr int kBeforeTheScreen = 1024;

class HardeningTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    site.InstallDoor();
  }

  void MakeBoard(const std::string& description) {
    site.MakeBoard(description);
    record = site.BoardFile("EXITINFO.BBS");
  }

  // The sysop's ALT-H ends the door at once, through its shut-down: the door's end comes long
  // before the caller's time limit (an hour) could end it.
  void ExpectAltHToEndTheDoor() {
    sysop.Keys({"M-h"});
    EXPECT_EQ(sysop.WaitForExit(), 0) << "the door did not end";
    ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  }

  DoorSite site;
  TmuxSession sysop;
  std::string record;  // the caller's record as the board wrote it
};

// The caller sends ESC [ and nothing more: the door waits for the rest of the sequence, and
// the sysop's key acts meanwhile.
TEST_F(HardeningTmux, AltHHangsUpWhileTheCallersSequenceIsUnfinished) {
  MakeBoard(Board("Jane Caller"));
  CallerLine caller;
  site.StartDoorIn(sysop, {{"NIMB_COM1", caller.DoorSetting()}});
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  caller.Type("\x1B[");
  // The sysop acts a second later, while the sequence has not come to an end.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ExpectAltHToEndTheDoor();
}

// The caller reads nothing (the far side of the line is never read) while the door sends a
// screen far larger than the line holds: the send is blocked, and the sysop's key acts.
TEST_F(HardeningTmux, AltHEndsTheDoorWhileTheCallerReadsNothing) {
  MakeBoard(Board("Jane Caller"));
  std::string screen = "\x1B[2J";
  for (int row = 1; row <= 20000; ++row) {
    screen += "row " + std::to_string(row) + " of a screen nobody reads\r\n";
  }
  WriteFile(site.Door() / "ANSIS" / "ZOMBAIN.ANS", screen);
  Pty line;
  ASSERT_TRUE(line.Ok());
  site.StartDoorIn(sysop, {{"NIMB_COM1", line.SlaveName()}});
  // Once more of the screen waits in the line than the door writes before it, the door is in
  // the middle of sending the screen, which the line cannot hold.
  ASSERT_TRUE(Eventually([&] { return Unread(line.Master()) >= kBeforeTheScreen; }))
      << "the screen was not sent";
  // The sysop's screen is kept current while the send waits: the rows sent so far show.
  EXPECT_TRUE(sysop.WaitForText("of a screen nobody reads"));
  ExpectAltHToEndTheDoor();
}

// A screen or a frame of a terabyte (its bytes, then zeros: a sparse giant). The sysop presses
// ALT-H while the main screen is being shown, or once the page, which loads the giant (a frame
// of six lines, the rest zeros) with the other frames of the second set, shows its first frame.
// Either way the door hangs up at once.
TEST_F(HardeningTmux, AltHEndsTheDoorWhileItShowsOrReadsAGiantFile) {
  const struct {
    const char* what;
    const char* file;  // in ANSIS
    bool inThePage;
  } cases[] = {
      {"main screen", "ZOMBAIN.ANS", false},
      {"frame", "9ANIM1.ANS", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSite here;
    here.InstallDoor();
    here.InstallPageScreens();
    here.MakeBoard(Board("Jane Caller"));
    const std::string before = here.BoardFile("EXITINFO.BBS");
    WriteFile(here.Door() / "DIE_ZOMB.CFG", PageConfig({.frameDelayMs = 20}));
    WriteFile(here.Board() / "PAGESTAT.RA", "3\r\n");
    const fs::path giant = here.Door() / "ANSIS" / c.file;
    ASSERT_EQ(truncate(giant.c_str(), 1LL << 40), 0);
    CallerLine caller;
    TmuxSession at;
    here.StartDoorIn(at, {{"NIMB_COM1", caller.DoorSetting()}});
    if (c.inThePage) {
      ASSERT_TRUE(WaitForField(caller, kPageReasonField)) << "no reason field";
      caller.Type("help\r");
      ASSERT_TRUE(caller.WaitForText("[S9F1]")) << "the page did not go on";
    } else {
      ASSERT_TRUE(Eventually([&] { return caller.Received().size() > (1u << 20); }))
          << "the screen was not sent";
    }
    at.Keys({"M-h"});
    EXPECT_EQ(at.WaitForExit(), 0) << "the door did not end";
    const std::string after = here.BoardFile("EXITINFO.BBS");
    if (!c.inThePage) {
      ExpectRecordWrittenBack(before, after);
    } else {
      ASSERT_EQ(after.size(), sizeof(ExitInfoRecord));
      EXPECT_EQ(FromBytes<ExitInfoRecord>(after).PageReason.view(), "help");
    }
  }
}

// ALT-F1 runs `*C /C printf %s "*L" > out.txt`: the caller's last name reaches the file as it
// is, never as shell syntax, whatever it holds.
struct ShellName {
  const char* test;
  const char* lastName;
};

void PrintTo(const ShellName& name, std::ostream* out) {
  *out << name.test;
}

class MacroWithAShellName : public HardeningTmux,
                            public ::testing::WithParamInterface<ShellName> {};

TEST_P(MacroWithAShellName, StaysLiteral) {
  const std::string lastName = GetParam().lastName;
  MakeBoard(Board("X " + lastName, R"(*C /C printf %s "*L" > out.txt)"));
  CallerLine caller;
  site.StartDoorIn(sysop, {{"NIMB_COM1", caller.DoorSetting()}});
  ASSERT_TRUE(WaitForReasonField(sysop)) << "no reason field";
  sysop.Keys({"M-F1"});
  const fs::path out = site.Board() / "out.txt";
  EXPECT_TRUE(Eventually([&] { return ReadFile(out) == lastName; })) << ReadFile(out);
  // Both screens were cleared for the command, which the board's language file announces (text
  // 473); the door still reads the reason, which Enter ends.
  ScreenRows cleared(23);
  cleared[0] = "Running sysop command ...";
  EXPECT_PRED_FORMAT2(SameRows, WithBanner(cleared), sysop.RowsOnceShown(WithBanner(cleared)));
  EXPECT_TRUE(caller.WaitForRows(cleared));
  EXPECT_PRED_FORMAT2(SameRows, cleared, caller.Rows());
  caller.Type("\r");
  EXPECT_EQ(sysop.WaitForExit(), 0);
  ExpectRecordWrittenBack(record, site.BoardFile("EXITINFO.BBS"));
  for (const fs::path& dir : {site.Board(), site.Door()}) {
    EXPECT_FALSE(fs::exists(dir / "P")) << "the name ran as a command in " << dir;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, MacroWithAShellName,
                         ::testing::Values(ShellName{"QuotesAndASemicolon", R"("; touch P; ")"},
                                           ShellName{"CommandSubstitution", "$(touch P)"}),
                         [](const ::testing::TestParamInfo<ShellName>& name) {
                           return std::string(name.param.test);
                         });

}  // namespace
}  // namespace nimb::test
