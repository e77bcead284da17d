/*
 * Checks that board files can be dumped as text or JSON and that mkboard can rebuild them from the
 * JSON. In memory, BuildBoard turns a description into file images, SplitRecords cuts an image
 * into full-size records with notes on any misfit, and DumpText or DumpJson prints them; feeding
 * the JSON to BuildBoard again closes the circle. DORINFO1.DEF is made of lines, so it has its own
 * splitting and printing functions. The command-line tests take the same path through real files
 * in a scratch directory, where a later step often reads what an earlier one wrote.
 */
#include <filesystem>
#include <sstream>
#include <string>

#include "nimbtool/cli.h"
#include "nimbtool/dorinfo.h"
#include "nimbtool/dump.h"
#include "nimbtool/file_io.h"
#include "nimbtool_test_support.h"

namespace nimbtool::test {
namespace {

// An empty part is found in any text, so a case that gives "" asks nothing of that stream.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The format supplies both the file's name in the built board and the way to cut it, so the two
// cannot disagree.
RecordImages ImagesOf(const std::vector<BoardFile>& files, const FileFormat& format) {
  return SplitRecords(format, FileOf(files, std::string(format.fileName)));
}

TEST(DumpTextTest, PrintsEveryNamedFieldByName) {
  // The values try the edges of the text form: the control character U+0001 must print as \x01,
  // the quote inside Handle stays as it is, and -3 must keep its sign. Fields not named here, such
  // as UserName, show the defaults.
  const auto files = BuildBoard("/tmp/board", Json::parse(R"({
      "exitinfo": {"Handle": "\u0001Jo\"", "UserRecordNumber": -3},
      "useron": [{"OnName": "Ann"}, {"OnName": "Bob", "OnLine": 2}]})"));
  const std::string caller = DumpText(ExitInfoFormat(), ImagesOf(files, ExitInfoFormat()));
  for (const char* line :
       {"BaudRate = 0\n", "UserName = \"John Doe\"\n", "Handle = \"\\x01Jo\"\"\n",
        "UserRecordNumber = -3\n", "DefaultProtocol = \"Z\"\n", "RipMode = 0\n"}) {
    EXPECT_TRUE(Contains(caller, line)) << line;
  }
  EXPECT_FALSE(Contains(caller, "Reserved"));

  const std::string config = DumpText(ConfigFormat(), ImagesOf(files, ConfigFormat()));
  EXPECT_TRUE(Contains(config, "PagingEnd[6] = \"23:59\"\n"));
  EXPECT_TRUE(Contains(config, "SysopMacros[9] = \"\"\n"));

  const std::string users = DumpText(UserOnFormat(), ImagesOf(files, UserOnFormat()));
  // Records are numbered from 1, and the header stands directly before the record's first named
  // field.
  EXPECT_TRUE(Contains(users, "[record 1]\nOnName = \"Ann\"\n"));
  EXPECT_TRUE(Contains(users, "[record 2]\nOnName = \"Bob\"\n"));
  EXPECT_TRUE(Contains(users, "OnLine = 2\n"));
}

// The named bytes of every record: each field's bytes, reserved members left out.
std::vector<std::string> NamedBytes(const FileFormat& format,
                                    const std::vector<std::uint8_t>& file) {
  std::vector<std::string> fields;
  // Steps from record to record, so the file must be a whole number of records; a partial last one
  // would be read past its end.
  for (std::size_t start = 0; start < file.size(); start += format.recordSize) {
    for (const FieldInfo& field : format.fields) {
      if (!field.named()) continue;
      const auto* bytes = reinterpret_cast<const char*>(file.data() + start + field.offset);
      fields.emplace_back(bytes, field.size());
    }
  }
  return fields;
}

TEST(DumpJsonTest, MkboardTakesItBackToTheSameNamedFields) {
  // The numbers sit at the limits of their types: -2147483648 and 4294967295 for 32 bits, 65535
  // for 16, 255 for 8, so a field read with the wrong width or sign changes. The names and macros
  // use characters outside ASCII, which must survive the conversion both ways.
  const auto original = BuildBoard("/tmp/board", Json::parse(R"({
      "config": {"Version": 513, "PagingStart": ["08:00", "09:30"], "MultiLine": 1,
                 "SysopMacros": ["Hello ☺", "Zoë"], "raw": {"1522": 7}},
      "modem": {"BreakOnPurge": 1, "ErrorFreeSuffix": "/LAPM"},
      "exitinfo": {"BaudRate": 2400, "UserName": "Änne Ω", "NetmailCredit": -2147483648,
                   "TotalSystemCalls": 4294967295, "DefaultProtocol": "", "PageReason": "Hi"},
      "useron": [{"OnName": "A", "OnLine": 1}, {"OnName": "B", "OnLine": 2, "OnStatus": 255}],
      "limits": [{"Security": 10, "DownloadKb": [1, 2, 3]}, {"Security": 65535}],
      "languages": [{"LanguageName": "Deutsch"}, {"LanguageName": "English"}]})"));
  Json description = Json::object();
  for (const FileFormat& format : AllFormats()) {
    // update replaces a key that is already there, so this joins the dumps without loss only while
    // each format uses top-level keys of its own.
    description.update(DumpJson(format, ImagesOf(original, format)));
  }
  // The directory differs from the first one on purpose: a field that BuildBoard would fill from
  // the directory matches only if the description carried it.
  const auto again = BuildBoard("/elsewhere", description);
  for (const FileFormat& format : AllFormats()) {
    const std::string name(format.fileName);
    EXPECT_EQ(NamedBytes(format, FileOf(again, name)), NamedBytes(format, FileOf(original, name)))
        << name;
  }
}

TEST(DumpJsonTest, AnyBytesSurviveTheRoundTrip) {
  for (const FileFormat& format : AllFormats()) {
    // Two records' worth of bytes also tries the second record of the kinds that repeat; for a
    // kind with a single record the rest lies past its end.
    std::vector<std::uint8_t> damaged(format.recordSize * 2);
    for (std::size_t i = 0; i < damaged.size(); ++i) {
      // As 37 is odd, any 256 bytes in a row take every value once (11, 48, 85 and so on), so
      // length bytes and numbers get values no real board would have.
      damaged[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    const Json first = DumpJson(format, SplitRecords(format, damaged));
    const auto rebuilt = BuildBoard("/tmp/board", first);
    const Json second = DumpJson(format, ImagesOf(rebuilt, format));
    // The two dumps are compared and not the bytes, because the JSON leaves out what no field
    // shows, such as text behind a string's counted length.
    EXPECT_EQ(first, second) << format.fileName;
  }
}

TEST(DumpDamagedTest, ShortFilesReadAsFarAsTheyGo) {
  // A kind with one record gives that record even from an empty file, while LIMITS, a list, gives
  // none and no note. USERON with 214 + 10 bytes gives two records, the second known for 10 bytes
  // only. A null note means that no note may come.
  const struct {
    const FileFormat& format;
    std::size_t size;
    std::size_t records;
    const char* note;
  } cases[] = {
      {ExitInfoFormat(), 100, 1, "the file has 100 of its 2363 bytes"},
      {ConfigFormat(), 0, 1, "the file has 0 of its 6331 bytes"},
      {ModemFormat(), 1160, 1, "1 bytes past the record are ignored"},
      {UserOnFormat(), 214 + 10, 2, "record 2 has 10 of its 214 bytes"},
      {LimitsFormat(), 0, 0, nullptr},
  };
  const auto board = BuildBoard("/tmp/board", Json::object());
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = FileOf(board, std::string(c.format.fileName));
    // Cuts the built file or lengthens it with blanks, whichever the size asks for.
    bytes.resize(c.size, 0x20);
    const RecordImages images = SplitRecords(c.format, bytes);
    ASSERT_EQ(images.records.size(), c.records) << c.format.fileName;
    EXPECT_EQ(images.notes.size(), c.note ? 1u : 0u) << c.format.fileName;
    if (c.note) {
      EXPECT_TRUE(Contains(images.notes.at(0), c.note)) << images.notes.at(0);
    }
    // Short records are filled up to full size, so code that reads a field at its offset stays
    // inside the record.
    for (const auto& record : images.records) EXPECT_EQ(record.size(), c.format.recordSize);
  }
  std::vector<std::uint8_t> caller = FileOf(board, "EXITINFO.BBS");
  // The cut at 100 comes before UserName's length byte at offset 241, so the name is read from the
  // filling: length 0, an empty string.
  caller.resize(100);
  const std::string text = DumpText(ExitInfoFormat(), SplitRecords(ExitInfoFormat(), caller));
  EXPECT_TRUE(Contains(text, "UserName = \"\"\n"));
  EXPECT_TRUE(Contains(text, "TimeLeftMinutes = 0\n"));
}

TEST(DumpDamagedTest, OverlongCountedStringIsCutToCapacity) {
  // The fields behind UserName hold 'x' too, so a reader that trusted the length of 200 would
  // return 200 of them; only the count of 35 shows that it stopped at the field's capacity.
  std::vector<std::uint8_t> caller(sizeof(nimb::ExitInfoRecord), 'x');
  caller[241] = 200;  // UserName's length byte
  const Json dumped = DumpJson(ExitInfoFormat(), SplitRecords(ExitInfoFormat(), caller));
  EXPECT_EQ(dumped["exitinfo"]["UserName"], std::string(35, 'x'));
}

class NimbtoolCliTest : public ScratchDir {};

// The cases run in order and share the board directory: the dumps of files in it rely on the
// mkboard case before them. Code 2 stands for a command line that cannot be used, including a file
// whose kind is not clear, and 1 for a file that cannot be read or parsed.
TEST_F(NimbtoolCliTest, ExitCodesAndMessages) {
  const std::string board = (dir_ / "board").string();
  WriteFileBytes(dir_ / "bad.json", std::vector<std::uint8_t>{'{'});
  // The name tells no kind, so the same 80 zero bytes are refused without --type and read as
  // limits with it.
  WriteFileBytes(dir_ / "limits.bin", std::vector<std::uint8_t>(80, 0));
  const struct {
    std::vector<std::string> args;
    int code;
    const char* out;
    std::string err;
  } cases[] = {
      {{}, 2, "", "subcommand is required"},
      {{"bogus"}, 2, "", "unknown command bogus"},
      {{"dump"}, 2, "", "FILE"},
      {{"dump", board + "/X", "--type", "users"}, 2, "", "--type"},
      {{"--help"}, 0, "dump", ""},
      {{"mkboard", "--help"}, 0, "--from", ""},
      {{"dump", "--help"}, 0, "--json", ""},
      {{"mkboard", board}, 0, "", ""},
      {{"dump", board + "/exitinfo.bbs"}, 0, "UserName = \"John Doe\"", ""},
      {{"dump", board + "/missing.ra", "--type", "CONFIG"}, 1, "", "missing.ra"},
      {{"dump", (dir_ / "limits.bin").string()},
       2,
       "",
       "give its kind with --type config, modem, exitinfo, useron, limits, languages or dorinfo"},
      {{"dump", board + "/english.ral"}, 2, "", "nimbtool ral dump " + board + "/english.ral"},
      {{"dump", (dir_ / "limits.bin").string(), "--type", "limits"}, 0, "Security = 0", ""},
      {{"mkboard", board, "--from", (dir_ / "none.json").string()}, 1, "", "none.json"},
      {{"mkboard", board, "--from", (dir_ / "bad.json").string()}, 1, "", "bad.json: not JSON"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Nimbtool(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0] + " " + run.err;
    EXPECT_EQ(run.code, c.code) << what;
    EXPECT_TRUE(Contains(run.out, c.out)) << what << run.out;
    EXPECT_TRUE(Contains(run.err, c.err)) << what;
  }
}

TEST_F(NimbtoolCliTest, DumpJsonFeedsMkboardThroughStdin) {
  const std::string board = (dir_ / "a").string();
  ASSERT_EQ(Nimbtool({"mkboard", board, "--from", "-"}, R"({"exitinfo": {"UserName": "Ed"}})").code,
            0);
  const ToolRun dumped = Nimbtool({"dump", board + "/EXITINFO.BBS", "--json"});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  const std::string copy = (dir_ / "b").string();
  ASSERT_EQ(Nimbtool({"mkboard", copy, "--from", "-"}, dumped.out).code, 0);
  // Whole files can be compared here, reserved bytes included, since mkboard wrote both from the
  // same defaults.
  EXPECT_EQ(ReadFileBytes(copy + "/EXITINFO.BBS"), ReadFileBytes(board + "/EXITINFO.BBS"));
  EXPECT_TRUE(Contains(Nimbtool({"dump", copy + "/EXITINFO.BBS"}).out, "UserName = \"Ed\"\n"));
}

TEST_F(NimbtoolCliTest, ShortFileIsReportedOnStderr) {
  const std::string file = (dir_ / "USERON.BBS").string();
  // 300 bytes are one record of 214 and 86 of the next. That is only a warning: the dump still
  // goes to stdout and the exit code stays 0.
  WriteFileBytes(file, std::vector<std::uint8_t>(300, 0));
  const ToolRun run = Nimbtool({"dump", file});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(Contains(run.err, "USERON.BBS: record 2 has 86 of its 214 bytes")) << run.err;
  EXPECT_TRUE(Contains(run.out, "[record 2]"));
}

TEST(DumpDorinfoTest, LinesAreNamedAndAnyLineEndReads) {
  // A carriage return is dropped only right before a line feed, and a line end at the very end
  // starts no further line. Empty lines must be kept because a line's position decides its name:
  // losing one would shift all that follow.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CrLf", "A\r\nB\r\n", {"A", "B"}},
      {"BareLf", "A\nB\n", {"A", "B"}},
      {"NoLastEnd", "A\r\nB", {"A", "B"}},
      {"EmptyLineKept", "A\r\n\r\nC\r\n", {"A", "", "C"}},
      {"LoneCrStaysInTheLine", "A\rB\r\n", {"A\rB"}},
      {"Empty", "", {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(DorinfoLines(bytes), c.lines) << c.name;
  }
  std::vector<std::string> thirteen(13, "x");
  // The literal is in two pieces because b and e are hex digits and would otherwise be read as
  // part of the escape.
  thirteen[0] =
      "\x81"
      "ber";  // CP437 u with diaeresis
  const std::string text = DumpDorinfoText(thirteen);
  // The first line is converted to UTF-8 for printing. The thirteenth has no name of its own and
  // is printed by its number.
  for (const char* line : {"BoardName = \"\u00fcber\"\n", "ComPort = \"x\"\n",
                           "MinutesLeft = \"x\"\n", "Line13 = \"x\"\n"}) {
    EXPECT_TRUE(Contains(text, line)) << line << text;
  }
}

TEST_F(NimbtoolCliTest, DorinfoDumpsAndFeedsMkboardBack) {
  const std::string board = (dir_ / "a").string();
  ASSERT_EQ(Nimbtool({"mkboard", board, "--from", "-"},
                     R"({"exitinfo": {"UserName": "Zoë Roe", "BaudRate": 2400}})")
                .code,
            0);
  // The lower-case name must find the DORINFO1.DEF that mkboard wrote, so neither finding the file
  // nor telling its kind may depend on case.
  const ToolRun text = Nimbtool({"dump", board + "/dorinfo1.def"});
  ASSERT_EQ(text.code, 0) << text.err;
  // One user name and one baud rate are spread over several lines: "Zoë Roe" is split at the
  // space, and 2400 appears inside the speed line.
  for (const char* line : {"ComPort = \"COM1\"\n", "Speed = \"2400 BAUD,N,8,1\"\n",
                           "FirstName = \"Zoë\"\n", "LastName = \"Roe\"\n"}) {
    EXPECT_TRUE(Contains(text.out, line)) << line << text.out;
  }
  const ToolRun dumped = Nimbtool({"dump", board + "/DORINFO1.DEF", "--json"});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  const std::string copy = (dir_ / "b").string();
  ASSERT_EQ(Nimbtool({"mkboard", copy, "--from", "-"}, dumped.out).code, 0);
  EXPECT_EQ(ReadFileBytes(copy + "/DORINFO1.DEF"), ReadFileBytes(board + "/DORINFO1.DEF"));

  // Another node's file by its name, and any name with --type.
  std::filesystem::copy_file(board + "/DORINFO1.DEF", dir_ / "DORINFO12.DEF");
  std::filesystem::copy_file(board + "/DORINFO1.DEF", dir_ / "node.txt");
  // Copies of the same bytes must give the same text, so only the choice of kind is tried here.
  EXPECT_EQ(Nimbtool({"dump", (dir_ / "DORINFO12.DEF").string()}).out, text.out);
  EXPECT_EQ(Nimbtool({"dump", (dir_ / "node.txt").string(), "--type", "DorInfo"}).out, text.out);
  // No such file exists, yet the code is 2 and not 1: a letter in place of the node number leaves
  // the kind unknown, and that is decided before the file is opened.
  EXPECT_EQ(Nimbtool({"dump", (dir_ / "DORINFOX.DEF").string()}).code, 2);
}

}  // namespace
}  // namespace nimbtool::test
