// mkboard --door32, --doorsys and --dorinfo: the drop file each writes is read back by the door's
// own reader as the caller the description names, and a description it cannot take is refused
// before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "board/drop_files.h"
#include "harness/temp_dir.h"
#include "nimbtool/cli.h"
#include "nimbtool/drop_file_writer.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;
using nimbtool::DropFileBoard;

// One row joins the two sides of a format: tool picks what nimbtool writes and reader picks how
// the door reads it. The two enums are separate types, so a row must name the same format in both.
// file is both the name mkboard must write and the name handed to the reader.
struct DropBoardCase {
  const char* name;
  DropFileBoard tool;
  DropFileKind reader;
  const char* flag;
  const char* file;
};

void PrintTo(const DropBoardCase& c, std::ostream* os) {
  *os << c.name;
}

class MkDropFileBoard : public ::testing::TestWithParam<DropBoardCase> {};

// Goes round twice: first in memory with every value set, so that a default cannot pass for a
// value carried over, then through the command line with no description at all.
TEST_P(MkDropFileBoard, WritesWhatTheDoorReads) {
  const nlohmann::json description = nlohmann::json::parse(R"({"caller": {
      "name": "J\u00f6rg Caller", "alias": "JC", "location": "Ogden", "security": 55,
      "minutes": 33, "emulation": "plain", "node": 4, "connection": "serial", "port": 2,
      "baud": 19200, "screen_length": 23}})");
  const std::string text = nimbtool::DropFileText(GetParam().tool, description);
  const DropFileCaller caller = ReadDropFile(GetParam().reader, text, GetParam().file);
  EXPECT_EQ(caller.realName, "J\x94rg Caller");
  EXPECT_EQ(caller.securityLevel, 55);
  EXPECT_EQ(caller.minutesLeft, 33);
  EXPECT_EQ(caller.emulation, CallerEmulation::Plain);
  EXPECT_EQ(caller.connection, CallerConnection::Serial);
  EXPECT_EQ(caller.baudRate, 19200u);
  // A format carries only part of the description, so a value is checked only for the readers that
  // are expected to give it back.
  if (GetParam().reader != DropFileKind::DorInfo) {
    EXPECT_EQ(caller.alias, "JC");
    EXPECT_EQ(caller.node, 4);
  }
  if (GetParam().reader != DropFileKind::Door32) {
    EXPECT_EQ(caller.comPort, 2);
  }
  if (GetParam().reader == DropFileKind::DoorSys) {
    EXPECT_EQ(caller.screenLength, 23);
  } else {
    // The description names no board, so this is the writer's default name.
    EXPECT_EQ(caller.bbsName, "nimbtool board");
  }

  // The defaults are a local ANSI caller, through the command line into a directory.
  TempDir dir;
  // Stays empty: without --from the command takes its defaults and needs no description.
  std::istringstream in;
  std::ostringstream out, err;
  const char* argv[] = {"nimbtool", "mkboard", dir.Path().c_str(), GetParam().flag};
  EXPECT_EQ(nimbtool::RunNimbtool(4, argv, in, out, err), 0) << err.str();
  const DropFileCaller defaults =
      ReadDropFile(GetParam().reader, ReadFile(dir.Path() / GetParam().file), GetParam().file);
  EXPECT_EQ(defaults.realName, "John Doe");
  EXPECT_EQ(defaults.connection, CallerConnection::Local);
  EXPECT_EQ(defaults.emulation, CallerEmulation::Ansi);
  // Only the drop file: no CONFIG.RA, so the door takes the board for one of today's.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1);
}

// The generator's names become part of the test names, so they may hold only letters and digits
// and must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Mkboard, MkDropFileBoard,
    ::testing::Values(DropBoardCase{"Door32", DropFileBoard::Door32, DropFileKind::Door32,
                                    "--door32", "DOOR32.SYS"},
                      DropBoardCase{"DoorSys", DropFileBoard::DoorSys, DropFileKind::DoorSys,
                                    "--doorsys", "DOOR.SYS"},
                      DropBoardCase{"DorInfo", DropFileBoard::DorInfo, DropFileKind::DorInfo,
                                    "--dorinfo", "DORINFO1.DEF"}),
    [](const auto& test) { return std::string(test.param.name); });

// All cases share one board path that does not exist at the start. Each must leave it so, or the
// check for the next one would fail as well.
TEST(MkDropFileBoardTest, RefusesWhatItCannotWrite) {
  TempDir dir;
  const fs::path board = dir.Path() / "board";
  // Messages are compared whole, line end included, and name stdin because the description comes
  // through "--from -". The \n in "two\nlines" is a JSON escape inside a raw string, so the parsed
  // name holds a real line break. 70000 is just a number too large for the range up to 65535.
  struct Refusal {
    const char* description;
    const char* message;
  } refusals[] = {
      {R"({"caller": {"nme": "x"}})", "nimbtool: stdin: caller.nme: not a caller's value\n"},
      {R"({"caller": {"emulation": "rip"}})",
       "nimbtool: stdin: caller.emulation: one of ansi, avatar, plain\n"},
      {R"({"caller": {"name": "two\nlines"}})",
       "nimbtool: stdin: caller.name: a line break in a line's value\n"},
      {R"({"caller": {"security": 70000}})",
       "nimbtool: stdin: caller.security: not a whole number from 0 to 65535\n"},
  };
  for (const Refusal& refusal : refusals) {
    std::istringstream in(refusal.description);
    std::ostringstream out, err;
    const char* argv[] = {"nimbtool", "mkboard", board.c_str(), "--door32", "--from", "-"};
    EXPECT_EQ(nimbtool::RunNimbtool(6, argv, in, out, err), 1) << refusal.description;
    EXPECT_EQ(err.str(), refusal.message);
    EXPECT_FALSE(fs::exists(board)) << "written before the description was read whole";
  }
  // Two format flags at once are a mistake in the command line, which gives 2, where a description
  // that cannot be taken gives 1.
  std::istringstream in;
  std::ostringstream out, err;
  const char* both[] = {"nimbtool", "mkboard", board.c_str(), "--door32", "--dorinfo"};
  EXPECT_EQ(nimbtool::RunNimbtool(5, both, in, out, err), 2);
}

}  // namespace
}  // namespace nimb::test
