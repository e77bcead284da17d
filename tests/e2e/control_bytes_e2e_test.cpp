// The built program with control bytes in what it quotes from outside: a caller's name and
// handle from DOOR32.SYS or EXITINFO.BBS, the path of a drop file, a drop file's bad line, a
// setting of the environment and a word of the command line. ZOMB.LOG, the system log and
// stderr show each control byte in caret notation (ESC as ^[), so that reading them in a
// terminal neither retitles, clears nor overwrites it, and no value splits a line; ordinary text
// keeps its bytes.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness/caller_line.h"
#include "harness/door_site.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// The bytes a log or stderr may hold: printable text, CP437 above 0x7F, and line ends (CR LF in
// the logs, LF on stderr). Names the first other byte and where it is.
std::string ForeignByte(const std::string& text, bool crLf) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool lineEnd = crLf ? (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ||
                                    (byte == '\n' && at > 0 && text[at - 1] == '\r')
                              : byte == '\n';
    if ((byte < 0x20 && !lineEnd) || byte == 0x7F) {
      return "byte " + std::to_string(byte) + " at " + std::to_string(at) + " in:\n" + text;
    }
  }
  return "";
}

// DOOR32.SYS for a telnet caller on `handle`, with the name and handle given.
std::string Door32(int handle, const std::string& name, const std::string& alias) {
  return "2\r\n" + std::to_string(handle) + "\r\n38400\r\nToday BBS\r\n7\r\n" + name + "\r\n" +
         alias + "\r\n50\r\n42\r\n1\r\n1\r\n";
}

class ControlBytesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { site.InstallDoor(); }

  // The caller gives no reason at the prompt, which ends the page and the door.
  void EndAtTheReasonPrompt(CallerLine& caller, ChildProcess& door) {
    ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
    caller.Type("\r");
    const ProcessResult result = door.Wait();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(ForeignByte(result.err, false), "");
  }

  DoorSite site;
};

TEST_F(ControlBytesEndToEnd, ADropFilesNameAndPathNeitherActNorSplitTheLogs) {
  // The drop file lies in a directory whose name holds a clear-screen sequence.
  const fs::path dropDir = site.Board() / "n\x1B[2J";
  fs::create_directories(dropDir);
  CallerLine caller(CallerLine::Kind::TelnetSocket);
  WriteFile(dropDir / "DOOR32.SYS",
            Door32(caller.DoorEnd(), "Eve \x1B]0;PWN\x07 \x1B[2J\rFAKE LINE", "E\x1B[5mV\x7F"));
  auto door = site.StartDoorNamingItsLine({}, {"--dropfile", (dropDir / "DOOR32.SYS").string()});
  ASSERT_NO_FATAL_FAILURE(EndAtTheReasonPrompt(caller, *door));

  const std::string zombLog = site.DoorFile("ZOMB.LOG");
  EXPECT_NE(zombLog.find("\r\nEve ^[]0;PWN^G ^[[2J^MFAKE LINE (E^[[5mV^? )\r\n"), std::string::npos)
      << zombLog;
  EXPECT_EQ(ForeignByte(zombLog, true), "");
  const std::string systemLog = site.DoorFile("NIMB.LOG");
  EXPECT_NE(
      systemLog.find("RA01 Caller from " + (site.Board() / "n^[[2J").string() + "/DOOR32.SYS\r\n"),
      std::string::npos)
      << systemLog;
  EXPECT_EQ(ForeignByte(systemLog, true), "");
}

// A board's record may hold any byte in a name: a line feed or a carriage return in it stays
// inside the run header's line.
TEST_F(ControlBytesEndToEnd, ALineBreakInTheRecordsNameStaysInsideItsLine) {
  site.MakeBoard(R"({
    "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
    "exitinfo": {"UserName": "Eve\nFAKE LINE", "Handle": "x\ry", "BaudRate": 19200,
                 "Attribute1": 8},
    "dorinfo": {"ComPort": 1},
    "useron": [{"OnName": "Eve", "OnLine": 1}]
  })");
  CallerLine caller;
  auto door = site.StartDoor(caller);
  ASSERT_NO_FATAL_FAILURE(EndAtTheReasonPrompt(caller, *door));
  const std::string zombLog = site.DoorFile("ZOMB.LOG");
  EXPECT_NE(zombLog.find("\r\nEve^JFAKE LINE (x^My )\r\n"), std::string::npos) << zombLog;
  EXPECT_EQ(ForeignByte(zombLog, true), "");
  EXPECT_EQ(ForeignByte(site.BoardFile("RA.LOG"), true), "");
}

// Start-ups that end with a message quoting a value from outside: the message is on stderr with
// the value's control bytes made visible, and nothing of it cut off (a NUL cut it before).
TEST_F(ControlBytesEndToEnd, WhatStderrQuotesFromOutsideIsMadeVisible) {
  const std::string hostileDir = (site.Board() / "x\x1B]0;PWN\x07").string();
  const struct {
    const char* what;
    std::string door32;  // DOOR32.SYS in the board's directory, when not empty
    std::vector<std::string> arguments;
    std::map<std::string, std::string> env;
    int code;              // -1: whatever the start-up's own rule gives
    std::string expected;  // a part of stderr
  } cases[] = {
      {"a drop file's bad line",
       "2\r\n0\r\n38400" + std::string("\0\x1B[2J\x07", 6) +
           "\r\nB\r\n7\r\nEve\r\nE\r\n5\r\n9\r\n1\r\n1\r\n",
       {},
       {},
       1,
       "DOOR32.SYS line 3: \"38400^@^[[2J^G\" is not a baud rate"},
      {"an unknown option",
       "",
       {"--bogus\x1B]0;PWN\x07"},
       {},
       2,
       "zombrel: unknown option --bogus^[]0;PWN^G (zombrel --help lists the options)"},
      {"a drop file that is not there",
       "",
       {"--dropfile", hostileDir + "/DOOR32.SYS"},
       {},
       -1,
       "The drop file " + (site.Board() / "x^[]0;PWN^G").string() + "/DOOR32.SYS (--dropfile"},
      {"the RA directory",
       "",
       {},
       {{"RA", hostileDir}},
       -1,
       (site.Board() / "x^[]0;PWN^G").string() + " (the RA directory)"},
      {"an unknown setting",
       "",
       {},
       {{"NIMB_CALLER_DEL", "bs\x1B[2J"}},
       -1,
       "NIMB_CALLER_DEL=bs^[[2J: unknown value"},
      {"an unknown character set",
       "",
       {},
       {{"NIMB_CHARSET", "utf\x1B[2J"}},
       -1,
       "NIMB_CHARSET=utf^[[2J: unknown value"},
  };
  fs::create_directories(site.Board());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(site.Board() / "DOOR32.SYS");
    if (!c.door32.empty()) WriteFile(site.Board() / "DOOR32.SYS", c.door32);
    ProcessOptions options;
    options.env = c.env;
    const ProcessResult result = site.StartDoorNamingItsLine(options, c.arguments)->Wait();
    ASSERT_TRUE(result.exited);
    if (c.code >= 0) {
      EXPECT_EQ(result.code, c.code) << result.err;
    }
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    EXPECT_EQ(ForeignByte(result.err, false), "");
  }
}

}  // namespace
}  // namespace nimb::test
