// The drop files of today's boards: what each line gives the caller, read tolerantly, and the
// line a malformed or truncated file is named by.
#include "board/drop_files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "harness/drop_file_texts.h"

namespace nimb {
namespace {

const std::string kDoor32 =
    "2\r\n"            // telnet
    "5\r\n"            // the socket
    "38400\r\n"        // baud
    "Mystic 1.12\r\n"  // BBS id
    "17\r\n"           // user record
    "Jane Caller\r\n"  // real name
    "JC\r\n"           // handle
    "50\r\n"           // security
    "42\r\n"           // minutes left
    "1\r\n"            // ANSI
    "3\r\n";           // node

// The common 52-line DOOR.SYS, its lines numbered as the format numbers them.
std::string DoorSys(int lines = 52) {
  return test::DoorSysText({{1, "COM2:"},
                            {2, "19200"},
                            {3, "8"},
                            {4, "4"},
                            {10, "Jane Caller"},
                            {11, "Springfield, OR"},
                            {15, "30"},
                            {19, "55"},
                            {20, "GR"},
                            {21, "23"},
                            {36, "JC"}},
                           lines);
}

// First and last names stand on separate lines here, 2 and 3 for the sysop and 7 and 8 for the
// caller, and the reader has to join each pair with a space.
const std::string kDorInfo =
    "The Board\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJane\r\nCaller\r\n"
    "Springfield\r\n2\r\n20\r\n61\r\n-1\r\n";

TEST(DropFileTest, Door32GivesTheCallerAndTheSocket) {
  const DropFileCaller caller = ReadDropFile(DropFileKind::Door32, kDoor32, "DOOR32.SYS");
  EXPECT_EQ(caller.connection, CallerConnection::Telnet);
  EXPECT_EQ(caller.handle, 5);
  EXPECT_EQ(caller.baudRate, 38400u);
  EXPECT_EQ(caller.bbsName, "Mystic 1.12");
  EXPECT_EQ(caller.realName, "Jane Caller");
  EXPECT_EQ(caller.alias, "JC");
  EXPECT_EQ(caller.securityLevel, 50);
  EXPECT_EQ(caller.minutesLeft, 42);
  EXPECT_EQ(caller.emulation, CallerEmulation::Ansi);
  EXPECT_EQ(caller.node, 3);
  EXPECT_EQ(caller.screenLength, 24) << "the file has none";
}

TEST(DropFileTest, DoorSysGivesItsNumberedLines) {
  const DropFileCaller caller = ReadDropFile(DropFileKind::DoorSys, DoorSys(), "DOOR.SYS");
  EXPECT_EQ(caller.connection, CallerConnection::Serial);
  EXPECT_EQ(caller.comPort, 2);
  EXPECT_EQ(caller.baudRate, 19200u);
  EXPECT_EQ(caller.node, 4);
  EXPECT_EQ(caller.realName, "Jane Caller");
  EXPECT_EQ(caller.location, "Springfield, OR");
  EXPECT_EQ(caller.securityLevel, 30);
  EXPECT_EQ(caller.minutesLeft, 55);
  EXPECT_EQ(caller.emulation, CallerEmulation::Ansi);
  EXPECT_EQ(caller.screenLength, 23);
  EXPECT_EQ(caller.alias, "JC");
  // The short form stops after the page length: no alias, the rest as before.
  const DropFileCaller shorter = ReadDropFile(DropFileKind::DoorSys, DoorSys(21), "DOOR.SYS");
  // 21 lines is the shortest DOOR.SYS accepted. The missing alias comes back empty and is not
  // filled from the real name.
  EXPECT_EQ(shorter.alias, "");
  EXPECT_EQ(shorter.minutesLeft, 55);
}

TEST(DropFileTest, DorInfoAloneGivesTheWholeCaller) {
  const DropFileCaller caller = ReadDropFile(DropFileKind::DorInfo, kDorInfo, "DORINFO1.DEF");
  EXPECT_EQ(caller.bbsName, "The Board");
  EXPECT_EQ(caller.sysopName, "Sam Sysop");
  EXPECT_EQ(caller.connection, CallerConnection::Serial);
  EXPECT_EQ(caller.comPort, 1);
  EXPECT_EQ(caller.baudRate, 38400u);
  EXPECT_EQ(caller.realName, "Jane Caller");
  EXPECT_EQ(caller.location, "Springfield");
  // Graphics value 2 means Avatar in this format. DOOR32.SYS has a scale of its own, where 1, 3
  // and 4 all come out as ANSI.
  EXPECT_EQ(caller.emulation, CallerEmulation::Avatar);
  EXPECT_EQ(caller.securityLevel, 20);
  EXPECT_EQ(caller.minutesLeft, 61);
}

TEST(DropFileTest, ReadsTolerantly) {
  // LF alone, trailing blanks, a Ctrl-Z and blank lines at the end, no node line.
  const std::string loose = "0\n0\n0\nBBS  \n1\nJane Caller \t\nJC\n10\n5\n0   \n\n\x1A";
  const DropFileCaller caller = ReadDropFile(DropFileKind::Door32, loose, "DOOR32.SYS");
  EXPECT_EQ(caller.connection, CallerConnection::Local);
  EXPECT_EQ(caller.bbsName, "BBS");
  EXPECT_EQ(caller.realName, "Jane Caller");
  EXPECT_EQ(caller.emulation, CallerEmulation::Plain);
  EXPECT_EQ(caller.node, 1);
  // The emulations that draw ANSI.
  for (const char* emulation : {"3", "4"}) {
    std::string text = kDoor32;
    // A lone "1" would first match inside "Mystic 1.12", so the search takes the emulation line
    // together with the node line after it and replaces one character.
    text.replace(text.find("1\r\n3\r\n"), 1, emulation);
    EXPECT_EQ(ReadDropFile(DropFileKind::Door32, text, "DOOR32.SYS").emulation,
              CallerEmulation::Ansi);
  }
  std::string local = DoorSys();
  local.replace(0, 5, "COM0:");
  local.replace(local.find("GR"), 2, "NG");
  const DropFileCaller plain = ReadDropFile(DropFileKind::DoorSys, local, "DOOR.SYS");
  EXPECT_EQ(plain.connection, CallerConnection::Local);
  EXPECT_EQ(plain.emulation, CallerEmulation::Plain);
}

struct BadFile {
  const char* name;
  DropFileKind kind;
  std::string text;
  const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so a
// failure shows the case name in place of the file's bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

// Changes the first match only. The text has to contain from: otherwise find gives npos and
// replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class DropFileErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(DropFileErrors, NameTheFileAndTheLine) {
  try {
    ReadDropFile(GetParam().kind, GetParam().text, "/srv/bbs/node1/DROP");
    // Reached when nothing was thrown. An exception of another type passes the handler below, and
    // GoogleTest reports it as a failure of the test.
    FAIL() << "read without an error";
  } catch (const DropFileError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DropFiles, DropFileErrors,
    ::testing::Values(
        BadFile{"Door32UnknownCommType", DropFileKind::Door32,
                Replaced(kDoor32, "2\r\n5", "7\r\n5"),
                "/srv/bbs/node1/DROP line 1: \"7\" is not a comm type (0 to 2)"},
        BadFile{"Door32HandleNotANumber", DropFileKind::Door32,
                Replaced(kDoor32, "\r\n5\r\n", "\r\nfive\r\n"),
                "/srv/bbs/node1/DROP line 2: \"five\" is not a comm or socket handle (0 to 65535)"},
        BadFile{"Door32Truncated", DropFileKind::Door32, "2\r\n5\r\n38400\r\n",
                "/srv/bbs/node1/DROP: has 3 lines, but 10 are needed (comm type to emulation)"},
        BadFile{"Door32Empty", DropFileKind::Door32, "",
                "/srv/bbs/node1/DROP: has 0 lines, but 10 are needed (comm type to emulation)"},
        BadFile{"Door32NoName", DropFileKind::Door32, Replaced(kDoor32, "Jane Caller", ""),
                "/srv/bbs/node1/DROP line 6: \"\" is not a caller's name (the real name)"},
        BadFile{"Door32MinutesBeyond", DropFileKind::Door32, Replaced(kDoor32, "42", "99999"),
                "/srv/bbs/node1/DROP line 9: \"99999\" is not the minutes left (0 to 32767)"},
        BadFile{"DoorSysShort", DropFileKind::DoorSys, DoorSys(20),
                "/srv/bbs/node1/DROP: has 20 lines, but 21 are needed (COM port to page length)"},
        BadFile{"DoorSysBadPort", DropFileKind::DoorSys, Replaced(DoorSys(), "COM2:", "LPT1:"),
                "/srv/bbs/node1/DROP line 1: \"LPT1:\" is not a COM port (COM0: for a local "
                "caller, COM1: and up)"},
        BadFile{"DoorSysBadGraphics", DropFileKind::DoorSys, Replaced(DoorSys(), "GR", "XX"),
                "/srv/bbs/node1/DROP line 20: \"XX\" is not a graphics mode (GR, NG or RIP)"},
        BadFile{"DorInfoBadRate", DropFileKind::DorInfo,
                Replaced(kDorInfo, "38400 BAUD", "fast BAUD"),
                "/srv/bbs/node1/DROP line 5: \"fast BAUD,N,8,1\" is not a connection rate (such "
                "as 38400 BAUD,N,8,1)"},
        BadFile{"DorInfoBadGraphics", DropFileKind::DorInfo,
                Replaced(kDorInfo, "Springfield\r\n2", "Springfield\r\n9"),
                "/srv/bbs/node1/DROP line 10: \"9\" is not a graphics mode (-1 to 2)"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb
