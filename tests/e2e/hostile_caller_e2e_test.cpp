// The built program against hostile callers and console clients: the caller on a telnet socket
// or a pty floods the line (a 64 KB burst, NULs, a telnet option storm, a subnegotiation that
// never ends, endless escape sequences, ESC [ and then nothing) while the sysop's F2 and ALT-H
// come from an attached console; a console client sends garbage, another never reads. The door goes
// on, answers the sysop's key, keeps its memory bounded and ends through its shut-down with the
// caller's record written back; nothing the caller sends runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "board/records.h"
#include "e2e/record_checks.h"
#include "harness/caller_floods.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/page_frames.h"
#include "harness/test_board.h"
#include "nimbtool/console_client.h"
#include "pager/page_fixture.h"
#include "platform/console_wire.h"
#include "support/scan_codes.h"
#include "support/video_buffer.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;
namespace wire = console_wire;

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kSb = 250;

// The door's peak resident set so far, in KB (VmHWM); 0 when it cannot be read.
long PeakKilobytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

// Text that would do something as markup or in a shell: backtick codes, the board's control
// codes (clear screen, a file to show, a pause) and command substitution.
const std::string kMarkupAndCommands =
    "`C:`a12:`*`!X`S:\x0C\x0B!ZOMBAIN|\x17\x01\x19\x0Cz\x19$(touch P);";

struct Flood {
  const char* name;
  CallerLine::Kind line;
  std::string start;  // sent once
  std::string then;   // sent again and again until the sysop's key, when not empty
};

const Flood kFloods[] = {
    {"Burst64KOnTelnet", CallerLine::Kind::TelnetSocket,
     Repeated("a burst of text " + kMarkupAndCommands, 64 * 1024), ""},
    {"Burst64KOnPty", CallerLine::Kind::Pty,
     Repeated("a burst of text " + kMarkupAndCommands, 64 * 1024), ""},
    {"NulFlood", CallerLine::Kind::TelnetSocket, "", std::string(4096, '\0')},
    {"OptionStorm", CallerLine::Kind::TelnetSocket, "", OptionStorm()},
    {"SubnegotiationWithoutEnd",
     CallerLine::Kind::TelnetSocket,
     {static_cast<char>(kIac), static_cast<char>(kSb), 24},
     std::string(4096, 'x')},
    {"EndlessEscapeSequences", CallerLine::Kind::TelnetSocket, "",
     Repeated("\x1B[1;31m\x1B[2J\x1B[6n\x1B[?1049h\x1B]0;title\a\x1B[99;99H\x1BOA", 4096)},
    {"EscBracketThenSilenceOnPty", CallerLine::Kind::Pty, "\x1B[", ""},
    {"EscBracketThenSilenceOnTelnet", CallerLine::Kind::TelnetSocket, "\x1B[", ""},
};

class HostileEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    site.InstallDoor();
    site.InstallPageScreens();
    site.MakeBoard(R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "ChatTitle": "Sysop's Chat"},
      "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200,
                   "Attribute1": 8},
      "dorinfo": {"ComPort": 1},
      "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
    })");
    WriteFile(site.Board() / "PAGESTAT.RA", "3\r\n");
    WriteFile(site.Door() / "DIE_ZOMB.CFG", PageConfig({.emergency = 'N', .frameDelayMs = 20}));
    record = site.BoardFile("EXITINFO.BBS");
  }

  std::string Socket() const { return (site.Door() / "console" / "node2.sock").string(); }

  // The door for `caller` with its console socket; the start is over once the caller sees the
  // reason field.
  std::unique_ptr<ChildProcess> StartDoor(CallerLine& caller) {
    ProcessOptions options;
    options.env["NIMB_CONSOLE_SOCKET"] = (site.Door() / "console" / "node*N.sock").string();
    auto door = site.StartDoor(caller, options);
    EXPECT_TRUE(WaitForField(caller, kPageReasonField)) << "no reason field";
    return door;
  }

  // The sysop at a console of the nimbtool's own.
  std::unique_ptr<nimbtool::ConsoleClient> Sysop() {
    return std::make_unique<nimbtool::ConsoleClient>(Socket(), getuid(),
                                                     static_cast<int>(kPatience.count()));
  }

  // The door ended through its shut-down with exit code 0, the record written back (with the
  // reason `reason` when one was given, else as it was but for the run's fields), and nothing
  // the caller sent ran.
  void ExpectAnOrderlyEnd(ChildProcess& door, const std::string& reason = "") {
    const ProcessResult result = door.Wait();
    EXPECT_FALSE(result.timedOut) << "the door did not end";
    EXPECT_TRUE(result.exited) << "killed by signal " << result.code;
    EXPECT_EQ(result.code, 0) << result.err;
    const std::string written = site.BoardFile("EXITINFO.BBS");
    if (reason.empty()) {
      // The status page the sysop chose last (F2) goes back with it.
      ExpectOnlyTheRunsFieldsDiffer(record, written);
      EXPECT_EQ(FromBytes<ExitInfoRecord>(written).StatusLineMode, 2);
    } else {
      ASSERT_EQ(written.size(), sizeof(ExitInfoRecord));
      EXPECT_EQ(FromBytes<ExitInfoRecord>(written).PageReason.view(), reason);
    }
    for (const fs::path& dir : {site.Board(), site.Door()}) {
      EXPECT_FALSE(fs::exists(dir / "P")) << "the caller's text ran as a command in " << dir;
    }
  }

  DoorSite site;
  std::string record;  // the caller's record as the board wrote it
};

// The sysop's screen as an attached console shows it.
class SysopScreen {
 public:
  explicit SysopScreen(nimbtool::ConsoleClient& console) : console_(console) {}

  // The status line's upper row once what the door has sent is taken in.
  std::string StatusRow() {
    console_.Receive();
    const wire::Welcome& welcome = console_.Welcome();
    while (auto message = console_.Next()) {
      if (message->type == wire::Type::Screen) {
        wire::ApplyScreen(message->payload, welcome.columns, welcome.rows, screen_);
      } else if (message->type == wire::Type::Changes) {
        wire::ApplyChanges(message->payload, welcome.columns, welcome.rows, screen_);
      }
    }
    std::string row;
    for (int column = 0; column < kScreenColumns; ++column) {
      row += static_cast<char>(screen_.At(column, kScreenRows - 2).character);
    }
    return row;
  }

 private:
  nimbtool::ConsoleClient& console_;
  VideoBuffer screen_;
};

class CallerFlood : public HostileEndToEnd, public ::testing::WithParamInterface<Flood> {};

// The caller floods the reason prompt; in the thick of it the sysop hangs up from the console.
// The peak resident set stays within three times what the door took before the flood.
TEST_P(CallerFlood, TheSysopsHangUpEndsTheDoorWithMemoryBounded) {
  const Flood& flood = GetParam();
  CallerLine caller(flood.line);
  auto door = StartDoor(caller);
  auto sysop = Sysop();
  const long idle = PeakKilobytes(door->Pid());
  ASSERT_GT(idle, 0);

  std::atomic<bool> flooding = true;
  std::thread flooder([&] {
    if (!caller.Type(flood.start)) return;
    while (flooding && !flood.then.empty() && caller.Type(flood.then)) {
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // In the thick of it the sysop's F2 shows status page 2, which the sysop sees.
  SysopScreen screen(*sysop);
  const std::string pageBefore = screen.StatusRow();
  EXPECT_TRUE(sysop->Send(wire::EncodeKeys({{kScanF1 + 1, true, false}})));
  EXPECT_TRUE(Eventually([&] { return screen.StatusRow() != pageBefore; }))
      << "the sysop's screen did not follow F2";
  const long flooded = PeakKilobytes(door->Pid());
  EXPECT_TRUE(sysop->Send(wire::EncodeKeys({{kScanAltH, true, false}})));
  ExpectAnOrderlyEnd(*door);
  flooding = false;
  // The door took in only part of the flood before it ended: what the flooder still writes
  // must not wait for it.
  caller.ReleaseDoorEnd();
  flooder.join();
  EXPECT_NE(site.BoardFile("RA.LOG").find("Carrier lost."), std::string::npos)
      << site.BoardFile("RA.LOG");
  EXPECT_LT(flooded, 3 * idle) << "peak " << flooded << " KB under the flood, " << idle
                               << " KB before it";
}

INSTANTIATE_TEST_SUITE_P(Floods, CallerFlood, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<Flood>& flood) {
                           return std::string(flood.param.name);
                         });

// A console client that sends garbage once attached is dropped, and the page goes on: the
// caller sees the frames that follow.
TEST_F(HostileEndToEnd, AConsoleClientThatSendsGarbageIsDroppedAndThePageGoesOn) {
  CallerLine caller;
  auto door = StartDoor(caller);
  auto garbage = Sysop();
  caller.Type("help me\r");
  ASSERT_TRUE(caller.WaitForText(FrameMarker(10, 2))) << "no page";
  ASSERT_TRUE(garbage->Send("GET / HTTP/1.0\r\n\r\n"));
  EXPECT_TRUE(Eventually([&] { return !garbage->Receive(); })) << "the client was kept";
  EXPECT_TRUE(caller.WaitForText(FrameMarker(5, 1))) << "the page stopped";
  // Nobody answers: the page runs out and the wave waits for a key.
  ASSERT_TRUE(caller.WaitForText(kWave));
  caller.Type("\r");
  ExpectAnOrderlyEnd(*door, "help me");
}

// A console client of a later version sends messages of types this door does not know: the door
// skips them, as the wire format promises, and the keys that follow still act (F2 shows status
// page 2 on the console's screen, ALT-H ends the door).
TEST_F(HostileEndToEnd, AConsoleClientsMessagesOfUnknownTypesAreSkippedAndItsKeysAct) {
  CallerLine caller;
  auto door = StartDoor(caller);
  auto sysop = Sysop();
  SysopScreen screen(*sysop);
  const std::string pageBefore = screen.StatusRow();
  ASSERT_TRUE(sysop->Send(wire::Encode(static_cast<wire::Type>('Z'), "later") +
                          wire::Encode(static_cast<wire::Type>(0xF0), std::string(1000, '\xFF')) +
                          wire::Encode(static_cast<wire::Type>('q'), "") +
                          wire::EncodeKeys({{kScanF1 + 1, true, false}})));
  EXPECT_TRUE(Eventually([&] { return screen.StatusRow() != pageBefore; }))
      << "the door did not take the key after the unknown messages";
  EXPECT_TRUE(sysop->Send(wire::EncodeKeys({{kScanAltH, true, false}})));
  ExpectAnOrderlyEnd(*door);
}

// A console client that never reads costs the door nothing: the caller gets every frame of the
// page, the door ends normally, and its memory stays bounded.
TEST_F(HostileEndToEnd, AConsoleClientThatNeverReadsDoesNotStallThePage) {
  CallerLine caller;
  auto door = StartDoor(caller);
  const long idle = PeakKilobytes(door->Pid());
  auto stuck = Sysop();  // never reads again
  caller.Type("help me\r");
  ASSERT_TRUE(caller.WaitForText(kWave)) << "the page did not run out";
  const long paged = PeakKilobytes(door->Pid());
  caller.Type("\r");
  ExpectAnOrderlyEnd(*door, "help me");
  caller.ReadToTheEnd();
  const std::string received = caller.Received();
  for (const PageFrameSet& set : kPageStoredSets) {
    for (int frame = 1; frame <= set.frames; ++frame) {
      EXPECT_NE(received.find(FrameMarker(set.set, frame)), std::string::npos)
          << "frame " << frame << " of set " << set.set << " never reached the caller";
    }
  }
  EXPECT_LT(paged, 3 * idle) << "peak " << paged << " KB, " << idle << " KB before the page";
}

}  // namespace
}  // namespace nimb::test
