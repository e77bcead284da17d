/*
 * Checks how a JSON board description turns into the bytes of a board's files. Most tests call
 * BuildBoard, which returns the files in memory, pick one with FileOf, and look at it either as a
 * record through RecordAt or as raw bytes at a fixed offset. The expected offsets and sizes are
 * written out as numbers, so a shifted field shows up even if the record types and the field
 * tables shift together. Faults in a description must surface as DescriptionError naming the
 * place. The last tests go through MakeBoard and a scratch directory to check what happens to
 * files on disk.
 */
#include <numeric>
#include <string>

#include "nimbtool/board_defaults.h"
#include "nimbtool/errors.h"
#include "nimbtool/file_io.h"
#include "nimbtool_test_support.h"

namespace nimbtool::test {
namespace {

using nimb::ExitInfoRecord;
using nimb::SystemConfig;

// Keeps next at the end of the previous field, so a gap, an overlap or a field out of order fails
// at the first field that does not start there. The last comparison catches a table that stops
// short of the record's end or runs past it. A new field therefore has to be put at its place in
// the table, not appended.
TEST(FieldTablesTest, MembersCoverEachRecordInOrderWithoutGaps) {
  for (const FileFormat& format : AllFormats()) {
    std::size_t next = 0;
    for (const FieldInfo& field : format.fields) {
      EXPECT_EQ(field.offset, next) << format.fileName << " " << field.name;
      next = field.offset + field.size();
    }
    EXPECT_EQ(next, format.recordSize) << format.fileName;
  }
}

// The path is normalized before its slashes are turned: "/a/./b/../c" loses the dot parts and
// becomes \a\c\. A trailing slash is not doubled, and the root stays a single backslash.
TEST(HostDirToDosTest, GivesBackslashedAbsolutePathWithTrailingBackslash) {
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"/tmp/board", "\\tmp\\board\\"},
      {"/tmp/board/", "\\tmp\\board\\"},
      {"/a/./b/../c", "\\a\\c\\"},
      {"/", "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostDirToDos(c.host), c.dos) << c.host;
}

TEST(MkboardDefaultsTest, WritesAWorkingBoard) {
  const auto files = BuildBoard("/tmp/board", Json::object());
  // These are the sizes of whole files. LIMITS.RA and USERON.BBS hold one record by default, so 80
  // and 214 are also where a second record starts in the value tests below.
  const struct {
    const char* name;
    std::size_t size;
  } sizes[] = {{"CONFIG.RA", 6331}, {"MODEM.RA", 1159}, {"EXITINFO.BBS", 2363},
               {"USERON.BBS", 214}, {"LIMITS.RA", 80},  {"LANGUAGE.RA", 466}};
  for (const auto& s : sizes) EXPECT_EQ(FileOf(files, s.name).size(), s.size) << s.name;

  const auto config = RecordAt<SystemConfig>(FileOf(files, "CONFIG.RA"));
  EXPECT_EQ(config.Version, 0x0200);
  EXPECT_EQ(config.SystemPath.view(), "\\tmp\\board\\");
  EXPECT_EQ(config.LogFileName.view(), "\\tmp\\board\\RA.LOG");
  for (int day = 0; day < 7; ++day) {
    EXPECT_EQ(config.PagingStart[day].view(), "00:00");
    EXPECT_EQ(config.PagingEnd[day].view(), "23:59");
  }
  const auto caller = RecordAt<ExitInfoRecord>(FileOf(files, "EXITINFO.BBS"));
  EXPECT_EQ(caller.UserName.view(), "John Doe");
  // Handle and Location only have to be filled in; their default wording may change without
  // breaking this test.
  EXPECT_FALSE(caller.Handle.empty());
  EXPECT_FALSE(caller.Location.empty());
  EXPECT_EQ(caller.BaudRate, 0);
  EXPECT_EQ(caller.TimeLeftMinutes, 60);
  EXPECT_GT(caller.SecurityLevel, 0);
  EXPECT_TRUE(caller.Attribute1 & 0x08);
  const auto entry = RecordAt<nimb::UserOnRecord>(FileOf(files, "USERON.BBS"));
  EXPECT_EQ(entry.OnName.view(), "John Doe");
  const auto limits = RecordAt<nimb::LimitsRecord>(FileOf(files, "LIMITS.RA"));
  // The default limits entry has to be for the default caller's level, so the two defaults must be
  // changed together.
  EXPECT_EQ(limits.Security, caller.SecurityLevel);

  // This file is text with CRLF line ends, and it must agree with EXITINFO.BBS: "John Doe" is
  // split over two lines, and the 60 at the end is the caller's minutes left.
  const auto& dorinfo = FileOf(files, "DORINFO1.DEF");
  EXPECT_EQ(std::string(dorinfo.begin(), dorinfo.end()),
            "Zombrel Test Board\r\nSam\r\nSysop\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\nJohn\r\nDoe\r\n"
            "Anytown\r\n1\r\n100\r\n60\r\n");
}

// Only SystemPath is given, yet the log file and the language directory move with it. Paths that
// are not given are thus built from the final SystemPath, not from the host directory.
TEST(MkboardDefaultsTest, PathsFollowAGivenSystemPath) {
  const auto files = BuildBoard("/tmp/board", {{"config", {{"SystemPath", "C:\\RA\\"}}}});
  const auto config = RecordAt<SystemConfig>(FileOf(files, "CONFIG.RA"));
  EXPECT_EQ(config.LogFileName.view(), "C:\\RA\\RA.LOG");
  const auto language = RecordAt<nimb::LanguageRecord>(FileOf(files, "LANGUAGE.RA"));
  EXPECT_EQ(language.LanguageTextDir.view(), "C:\\RA\\");
}

// The range is not checked, so offset + n must not go past the end of the file.
std::string Bytes(const std::vector<std::uint8_t>& file, std::size_t offset, std::size_t n) {
  return std::string(file.begin() + static_cast<std::ptrdiff_t>(offset),
                     file.begin() + static_cast<std::ptrdiff_t>(offset + n));
}

TEST(MkboardValuesTest, DescriptionValuesLandInTheirBytes) {
  // Numbers are stored low byte first: 19200 is 0x4B00 and gives 00 4B, and -2 in 16 bits gives FE
  // FF. Strings start with a length byte and use one CP437 byte per character, so "Zoë Ångström"
  // has length 12 (0x0C) although its UTF-8 form is longer. Array elements and records that are
  // not given keep their defaults, as the second PagingStart shows. Offset 32 in DORINFO1.DEF is
  // the fourth line, after 20 + 5 + 7 bytes.
  const struct {
    const char* description;
    const char* file;
    std::size_t offset;
    // A std::string, so that a row can hold zero bytes by giving its length. A hex escape takes in
    // every hex digit after it, which is why "\x05" and "08:00" are separate literals.
    std::string bytes;
  } cases[] = {
      {R"({"exitinfo": {"BaudRate": 19200}})", "EXITINFO.BBS", 0, {"\x00\x4B", 2}},
      {R"({"exitinfo": {"UserRecordNumber": -2}})", "EXITINFO.BBS", 1299, "\xFE\xFF"},
      {R"({"exitinfo": {"TotalSystemCalls": 4294967295}})", "EXITINFO.BBS", 2, "\xFF\xFF\xFF\xFF"},
      {R"({"exitinfo": {"NetmailCredit": -1}})", "EXITINFO.BBS", 681, "\xFF\xFF\xFF\xFF"},
      {R"({"exitinfo": {"UserName": "Zoë Ångström"}})", "EXITINFO.BBS", 241,
       "\x0CZo\x89 \x8Fngstr\x94m"},
      {R"({"exitinfo": {"DefaultProtocol": "X"}})", "EXITINFO.BBS", 1198, "X"},
      {R"({"exitinfo": {"WantsChat": true}})", "EXITINFO.BBS", 1317, "\x01"},
      {R"({"config": {"MultiLine": 1}})", "CONFIG.RA", 1538, "\x01"},
      {R"({"config": {"PagingStart": ["08:00"]}})", "CONFIG.RA", 595,
       "\x05"
       "08:00\x05"
       "00:00"},
      {R"({"config": {"SysopMacros": ["", "Hi"]}})", "CONFIG.RA", 1552 + 61, "\x02Hi"},
      {R"({"config": {"raw": {"1522": 7, "3100": [1, 2]}}})", "CONFIG.RA", 1522, "\x07"},
      {R"({"config": {"raw": {"1522": 7, "3100": [1, 2]}}})", "CONFIG.RA", 3100, "\x01\x02"},
      {R"({"modem": {"BreakOnPurge": 1}})", "MODEM.RA", 10, "\x01"},
      {R"({"limits": [{}, {"DownloadKb": [1, 2]}]})", "LIMITS.RA", 80, {"\0\0\0\0\1\0\2\0", 8}},
      {R"({"useron": [{}, {"OnLine": 3}]})", "USERON.BBS", 214 + 72, "\x03"},
      {R"({"languages": [{"LanguageTextDir": "T\\"}]})", "LANGUAGE.RA", 144, "\x02T\\"},
      {R"({"dorinfo": {"ComPort": 2}})", "DORINFO1.DEF", 32, "COM2\r\n"},
      {R"({"dorinfo": {"lines": ["A", "ü"]}})", "DORINFO1.DEF", 0, "A\r\n\x81\r\n"},
  };
  for (const auto& c : cases) {
    const auto files = BuildBoard("/tmp/board", Json::parse(c.description));
    EXPECT_EQ(Bytes(FileOf(files, c.file), c.offset, c.bytes.size()), c.bytes) << c.description;
  }
}

TEST(MkboardValuesTest, StringShorterThanTheDefaultLeavesNoOldCharacters) {
  const auto files = BuildBoard("/tmp/board", {{"exitinfo", {{"UserName", "Al"}}}});
  // Length 2, "Al" and three zeros. If only the new characters were copied over the default "John
  // Doe", "hn " would still stand where the zeros are.
  EXPECT_EQ(Bytes(FileOf(files, "EXITINFO.BBS"), 241, 6), std::string("\x02"
                                                                      "Al\0\0\0",
                                                                      6));
}

TEST(MkboardValuesTest, NullLeavesAFileOut) {
  const auto files =
      BuildBoard("/tmp/board", {{"modem", nullptr}, {"dorinfo", nullptr}, {"pagestat", nullptr}});
  for (const BoardFile& file : files) {
    // A file left out has no bytes at all, which differs from an empty file.
    const bool omitted =
        file.name == "MODEM.RA" || file.name == "DORINFO1.DEF" || file.name == "PAGESTAT.RA";
    EXPECT_EQ(file.bytes.has_value(), !omitted) << file.name;
  }
}

// No paging hours take in every minute (00:00-23:59 leaves out its ends), so the default board
// lets the sysop be paged at any hour through PAGESTAT.RA; a description may say otherwise.
TEST(MkboardValuesTest, PageStatusIsAnyHourUnlessTheDescriptionSaysOtherwise) {
  const struct {
    const char* description;
    std::string pageStatus;
  } cases[] = {{"{}", "3\r\n"}, {R"({"pagestat": 1})", "1\r\n"}, {R"({"pagestat": 2})", "2\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Taken by value, because the files returned by BuildBoard are gone at the end of this
    // statement.
    const auto file = FileOf(BuildBoard("/tmp/board", Json::parse(c.description)), "PAGESTAT.RA");
    EXPECT_EQ(std::string(file.begin(), file.end()), c.pageStatus);
  }
}

TEST(MkboardErrorsTest, BadDescriptionsAreRefusedNamingThePlace) {
  // Each message is a part of the expected text, mostly the path to the faulty value. Indexes
  // count from 0, so limits[1] is the second record. Many rows sit just past a limit: CONFIG.RA
  // has 6331 bytes, so 6330 is the last raw offset; 6331 is refused, and so are two bytes starting
  // at 6330.
  const struct {
    const char* description;
    const char* message;
  } cases[] = {
      {R"({"confg": {}})", "confg: unknown file"},
      {R"({"pagestat": 4})", "pagestat: expected 1 (the paging hours decide), 2 (off), 3"},
      {R"({"pagestat": "3"})", "pagestat: expected 1"},
      {R"({"config": {"Nope": 1}})", "config.Nope: unknown field of CONFIG.RA"},
      {R"({"exitinfo": {"Reserved42": 1}})", "exitinfo.Reserved42: reserved bytes"},
      {R"({"exitinfo": {"UserName": "123456789012345678901234567890123456"}})",
       "exitinfo.UserName: \"123456789012345678901234567890123456\" is 36 characters long; the "
       "field holds 35"},
      {R"({"exitinfo": {"Handle": "日本"}})", "exitinfo.Handle: \"日本\" has characters that"},
      {R"({"exitinfo": {"DefaultProtocol": "ZM"}})", "exitinfo.DefaultProtocol:"},
      {R"({"exitinfo": {"BaudRate": 65536}})", "exitinfo.BaudRate: 65536 is out of range 0..65535"},
      {R"({"exitinfo": {"UserRecordNumber": -32769}})", "out of range -32768..32767"},
      {R"({"exitinfo": {"BaudRate": "fast"}})", "exitinfo.BaudRate: expected a whole number"},
      {R"({"exitinfo": {"BaudRate": 1.5}})", "exitinfo.BaudRate: expected a whole number"},
      {R"({"config": {"PagingEnd": "23:59"}})", "config.PagingEnd: expected an array"},
      {R"({"config": {"PagingEnd": ["1","2","3","4","5","6","7","8"]}})",
       "config.PagingEnd: has 8 elements; the field holds 7"},
      {R"({"config": {"SysopMacros": [1]}})", "config.SysopMacros[0]: expected a string"},
      {R"({"config": {"raw": {"6331": 1}}})", "config.raw.6331: raw offsets"},
      {R"({"config": {"raw": {"0x10": 1}}})", "config.raw.0x10: raw offsets"},
      {R"({"config": {"raw": {"6330": [1, 2]}}})", "config.raw.6330: runs past the end"},
      {R"({"config": {"raw": {"5": 256}}})", "config.raw.5: 256 is out of range 0..255"},
      {R"({"useron": {}})", "useron: expected an array"},
      {R"({"limits": [{}, {"Nope": 1}]})", "limits[1].Nope: unknown field"},
      {R"({"dorinfo": {"lines": [], "ComPort": 1}})", "dorinfo: give either lines"},
      {R"({"dorinfo": {"Port": 1}})", "dorinfo.Port: unknown key"},
      {R"({"dorinfo": {"lines": ["a\nb"]}})", "holds a line break"},
      {R"([])", "a board description is a JSON object"},
  };
  for (const auto& c : cases) {
    try {
      BuildBoard("/tmp/board", Json::parse(c.description));
      ADD_FAILURE() << "accepted " << c.description;
    } catch (const DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.description << " gave: " << e.what();
    }
  }
}

TEST(MkboardErrorsTest, DeepBoardDirectoryNeedsAGivenSystemPath) {
  // As a DOS path this is 72 characters with its backslashes, too long for the default paths. It
  // is refused only when it is needed: a given SystemPath replaces it, and without CONFIG.RA the
  // test expects no error either.
  const std::string deep = "/" + std::string(70, 'd');
  EXPECT_THROW(BuildBoard(deep, Json::object()), DescriptionError);
  EXPECT_NO_THROW(BuildBoard(deep, {{"config", {{"SystemPath", "C:\\"}}}}));
  EXPECT_NO_THROW(BuildBoard(deep, {{"config", nullptr}}));
}

class MkboardFilesTest : public ScratchDir {};

TEST_F(MkboardFilesTest, CreatesTheDirectoryAndReplacesFilesIgnoringCase) {
  const auto board = dir_ / "new" / "board";
  std::filesystem::create_directories(board);
  // Three filler bytes can't be mistaken for a real record, so the size check below proves that
  // the file was rewritten.
  WriteFileBytes(board / "config.ra", std::vector<std::uint8_t>(3, 0xEE));
  WriteFileBytes(board / "Modem.Ra", std::vector<std::uint8_t>(3, 0xEE));
  MakeBoard(board, {{"modem", nullptr}});
  EXPECT_EQ(ReadFileBytes(board / "config.ra").size(), sizeof(SystemConfig));
  // The existing file keeps its own spelling and no second one appears beside it. This check needs
  // a host file system that tells upper from lower case.
  EXPECT_FALSE(std::filesystem::exists(board / "CONFIG.RA"));
  // A null entry also removes an old copy from the board, whatever the case of its name.
  EXPECT_FALSE(std::filesystem::exists(board / "Modem.Ra"));
  EXPECT_EQ(ReadFileBytes(board / "EXITINFO.BBS").size(), sizeof(ExitInfoRecord));
}

TEST_F(MkboardFilesTest, BadDescriptionWritesNothing) {
  // Only the limits entry is bad, yet not even the directory may appear: the whole description has
  // to be checked before anything is written.
  EXPECT_THROW(MakeBoard(dir_ / "b", Json::parse(R"({"limits": [{"Nope": 1}]})")),
               DescriptionError);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "b"));
}

}  // namespace
}  // namespace nimbtool::test
