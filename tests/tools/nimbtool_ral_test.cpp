// nimbtool ral: a listing built into a .RAL file reads back in the door as the same texts, a dump
// builds back into the same file, and faulty listings are refused with their line.
#include <sstream>
#include <string>
#include <vector>

#include "harness/board_rig.h"
#include "harness/ral_fixture.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"
#include "nimbtool/cli.h"
#include "nimbtool/errors.h"
#include "nimbtool/file_io.h"
#include "nimbtool/ral.h"
#include "nimbtool_test_support.h"

namespace nimbtool::test {
namespace {

using namespace std::string_literals;

// The door's texts 1 to `last` from a language file, read as the door reads them.
std::vector<std::string> DoorTexts(const std::vector<std::uint8_t>& ral, std::uint16_t last,
                                   bool coloursOn = true) {
  nimb::test::SimPlatform sim;
  nimb::test::TestBoard().WriteTo(sim.os);
  // This is the list's one entry, so language number 1 selects it. Its path C:\RA\B.RAL has to
  // name the same file as the RA/B.RAL written next.
  sim.os.WriteFile("RA/LANGUAGE.RA",
                   nimb::test::LanguageList({nimb::test::LanguageEntry("Built", "C:\\RA\\B.RAL")}));
  sim.os.WriteFile("RA/B.RAL", std::string(ral.begin(), ral.end()));
  nimb::test::BoardRig door(sim);
  door.Options.LanguageColoursOn = coloursOn;
  door.Record().LanguageNumber = 1;
  door.Language.LoadLanguage();
  // A file the door complains about fails here, even where the texts it falls back on would match.
  EXPECT_TRUE(sim.os.Diagnostics().empty());
  std::vector<std::string> texts;
  for (std::uint16_t n = 1; n <= last; ++n) texts.push_back(door.LanguageText(n).str());
  return texts;
}

// The string's length decides, not a zero byte, so literals with zeros inside need the s suffix or
// they would be cut at the first zero.
std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// An index entry has 16 bits, and the start it stands for is the entry less its high byte: 5000
// gives 5000 - 19 = 4981, and 65535 gives 65280, the furthest start. Entries 255 and 256 both give
// 255, so the loop walks the starts and not the entries.
TEST(NimbtoolRalLayoutTest, EveryStartOffsetHasAnIndexEntry) {
  for (std::uint32_t start = 0; start <= nimb::kRalLastStart; ++start) {
    ASSERT_EQ(nimb::RalTextStart(nimb::RalIndexEntry(start)), start) << start;
  }
  EXPECT_EQ(nimb::RalIndexEntry(nimb::kRalLastStart), 0xFFFF);
}

class NimbtoolRalTest : public ScratchDir {};

TEST_F(NimbtoolRalTest, BuiltTextsAreTheTextsTheDoorReads) {
  const std::string listing =
      "# German texts\n"
      "1 0 \"J Ja\"\n"
      "68 11 keys \"JN= Weiter? [Ja/nein/=]\"   # the page prompt\n"
      "\n"
      "  117   0 \"AN \"\r\n"
      "251 14 \"Sonntag\"\n"
      "300 0 \"Gr\u00fc\u00dfe \\\"\\\\\\x01\"\n"
      "400 0 \"\u00a0and \u263A\"\n"
      "600 200 \"\"\n"
      "5 0 \"" +
      std::string(255, 'x') +
      "\"\n"
      "6 3 keys \"" +
      std::string(254, 'y') + "\"\n";
  const auto texts = dir_ / "de.txt";
  WriteFileBytes(texts, Bytes(listing));
  const ToolRun run = Nimbtool({"ral", "build", texts.string(), (dir_ / "DE.RAL").string()});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto ral = ReadFileBytes(dir_ / "DE.RAL");
  // The count is stored low byte first. It is the highest number listed, although texts 5 and 6
  // come after 600 in the listing.
  EXPECT_EQ(ral[0] | (ral[1] << 8), 600);

  const auto door = DoorTexts(ral, 600);
  // A colour other than 0 shows as a code before the text, or behind the key letters as in text
  // 68. In text 6 the code leads, and its 4 characters leave room for 251 of the 254 y's within
  // the limit of 255. Some literals are split because a hex escape would swallow a following e or
  // a.
  const std::pair<std::uint16_t, std::string> expected[] = {
      {1, "J Ja"},
      {2, "N No"},  // not listed: the default
      {5, std::string(255, 'x')},
      {6, "`A3:" + std::string(251, 'y')},
      {68, "JN= `A11:Weiter? [Ja/nein/=]"},
      {117, "AN "},
      {251, "`A14:Sonntag"},
      {252, "Monday"},
      {300,
       "Gr\x81\xE1"
       "e \"\\\x01"},
      {400,
       "\xFF"
       "and \x01"},
      {600, ""},  // colour alone, and no default
  };
  for (const auto& [n, text] : expected) EXPECT_EQ(door[n - 1], text) << n;
}

TEST_F(NimbtoolRalTest, DumpBuildsBackIntoTheSameFile) {
  // Text 99 has FF and 00 in its middle, where they are data and not padding, so the dump has to
  // write them as escapes to bring them back.
  const std::string listing =
      "1 0 \"Y Yes\"\n68 11 keys \"YN= Go on?\"\n99 7 \"a\\xFFb \\x00c\"\n300 0 "
      "\"\u00e9t\u00e9\"\n";
  const RalListing parsed = ParseRalListing(listing, "x");
  const auto built = BuildRal(parsed);
  WriteFileBytes(dir_ / "ONE.RAL", built);
  // The file was written as ONE.RAL; where the file system tells case apart, the tool still has to
  // find it by this name.
  const ToolRun dump = Nimbtool({"ral", "dump", (dir_ / "one.ral").string()});
  ASSERT_EQ(dump.code, 0) << dump.err;
  EXPECT_EQ(dump.out,
            "# NUMBER COLOUR [keys] \"TEXT\"\n1 0 \"Y Yes\"\n68 11 keys \"YN= Go on?\"\n"
            "99 7 \"a\\xFFb \\x00c\"\n300 0 \"\u00e9t\u00e9\"\n");
  const ToolRun again = Nimbtool({"ral", "build", "-", (dir_ / "TWO.RAL").string()}, dump.out);
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(ReadFileBytes(dir_ / "TWO.RAL"), built);
}

// A listing does not carry padding, gaps or a broken index, so the rebuilt bytes may differ from
// the file's. What must match is each text as the door reads it.
TEST(NimbtoolRalReadTest, AnyFileDumpsToAListingOfTheSameTexts) {
  // In the second file, 6 bytes of count and index and 293 of filler lead to offset 299, the start
  // that entry 300 stands for; likewise 600 stands for 598. In the third, entry 5000 points far
  // past the end. The 300 z's are more than the parser takes, so the dump has to shorten them.
  const struct {
    const char* name;
    std::string ral;
  } files[] = {
      {"padding and markers", nimb::test::RalFile({{0, "A\0\0\xFF\0"s},
                                                   {5, "YN Go?\xFF\xFF"},
                                                   {9, "K\xFFL M\xFF"},
                                                   {14, ""},
                                                   {0, "\xFF"},
                                                   {0, std::string(300, 'z')},
                                                   {0, ""}})},
      {"index entries that waste a byte",
       nimb::test::RawRal(
           2, {300, 600},
           std::string(293, '-') + "\0first"s + std::string(293, '\0') + "\0second"s)},
      {"damaged index", nimb::test::RawRal(3, {8, 5000, 8}, "\0Eins\0Zwei"s)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const RalContents contents = ReadRal(Bytes(file.ral));
    const RalListing listing = ParseRalListing(RalListingText(contents.listing), "dump");
    EXPECT_EQ(listing.count, contents.listing.count);
    EXPECT_EQ(listing.texts, contents.listing.texts);
    const std::uint16_t count = contents.listing.count;
    for (bool colours : {true, false}) {
      EXPECT_EQ(DoorTexts(BuildRal(listing), count, colours),
                DoorTexts(Bytes(file.ral), count, colours));
    }
  }
}

// Count and index take 2 + 4 * 2 = 10 bytes, the data 3 more. Text 3 runs from 9 to 12, so its
// colour is the zero high byte of the last index entry and its text is 00 and E. Text 4 is byte 12
// alone, a colour of 0 without text.
TEST(NimbtoolRalReadTest, KeepsTheCountAndNotesWhatTheDoorCannotRead) {
  const RalContents contents = ReadRal(Bytes(nimb::test::RawRal(4, {10, 5000, 9, 12}, "\0E\0"s)));
  EXPECT_EQ(contents.listing.count, 4);
  // A text ends where the next one starts, so the one bad entry costs two texts: it is the end of
  // text 1 and the start of text 2.
  EXPECT_EQ(contents.notes,
            (std::vector<std::string>{"text 1: bytes 10 to 4981 do not lie in the file of 13",
                                      "text 2: bytes 4981 to 9 do not lie in the file of 13"}));
  // The empty text 4 is left out, which makes 3 the highest number listed; the count line is what
  // preserves the fourth.
  EXPECT_EQ(RalListingText(contents.listing),
            "# NUMBER COLOUR [keys] \"TEXT\"\ncount 4\n3 0 \"\\x00E\"\n");
  const RalListing rebuilt = ParseRalListing(RalListingText(contents.listing), "dump");
  EXPECT_EQ(rebuilt.count, 4);

  EXPECT_EQ(ReadRal(Bytes("\x01"s)).notes.size(), 1u);
  // Entry 1 is present, but text 1 would end where entry 2 says, so it is cut short as well.
  EXPECT_EQ(
      ReadRal(Bytes(nimb::test::RawRal(3, {8}, ""))).notes,
      (std::vector<std::string>{"text 1: the index is cut short", "text 2: the index is cut short",
                                "text 3: the index is cut short"}));
}

TEST_F(NimbtoolRalTest, DumpNotesGoToStderrAndJsonHasEveryField) {
  // Text 2 is the three bytes after the 6 of count and index: 0E is colour 14, 8E is an A umlaut
  // in code page 437, and the closing FF becomes keys in the listing.
  WriteFileBytes(dir_ / "X.RAL", Bytes(nimb::test::RawRal(2, {9000, 6}, "\x0E\x8E\xFF"s)));
  const ToolRun text = Nimbtool({"ral", "dump", (dir_ / "X.RAL").string()});
  // A text that cannot be read is a note and no failure, and it stays out of standard output,
  // which remains a listing that can be built.
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.err, "nimbtool: " + (dir_ / "X.RAL").string() +
                          ": text 1: bytes 8965 to 6 do not lie in the file of 9\n");
  EXPECT_EQ(text.out, "# NUMBER COLOUR [keys] \"TEXT\"\n2 14 keys \"\u00c4\"\n");
  const ToolRun json = Nimbtool({"ral", "dump", "--json", (dir_ / "X.RAL").string()});
  ASSERT_EQ(json.code, 0);
  EXPECT_EQ(Json::parse(json.out), Json::parse(R"({"count": 2, "texts": [
                {"number": 2, "colour": 14, "keys": true, "text": "\u00c4"}]})"));
}

TEST(NimbtoolRalListingTest, FaultsNameTheirLine) {
  // Messages begin with the name given to the parser, here t, and the line at fault, with comments
  // and blank lines counted. The keys marker uses up one of the 255 characters, so 255 x's are
  // refused with keys and accepted without.
  const struct {
    std::string listing;
    std::string message;
  } cases[] = {
      {"1 0 Y", "t:1: \"Y\" where the text or keys should be"},
      {"# c\n0 0 \"x\"", "t:2: text number \"0\" is not a number from 1 to 65535"},
      {"65536 0 \"x\"", "t:1: text number \"65536\" is not a number from 1 to 65535"},
      {"1x 0 \"x\"", "t:1: text number \"1x\" is not a number from 1 to 65535"},
      {"1 256 \"x\"", "t:1: colour \"256\" is not a number from 0 to 255"},
      {"1 -1 \"x\"", "t:1: colour \"-1\" is not a number from 0 to 255"},
      {"1", "t:1: no colour"},
      {"\"x\"", "t:1: a text line starts with its number and colour"},
      {"1 0 \"x", "t:1: the text has no closing double quote"},
      {"1 0 \"x\\q\"", "t:1: unknown escape; use \\\", \\\\ or \\xNN"},
      {"1 0 \"x\\x4\"", "t:1: \\x needs two hexadecimal digits"},
      {"1 0 \"x\\", "t:1: the text ends in a lone backslash"},
      {"1 0 \"x\" y", "t:1: only a comment may follow the text"},
      {"1 0 kes \"x\"", "t:1: \"kes\" where the text or keys should be"},
      {"1 0 \"\u20ac\"", "t:1: the text has \"\u20ac\", which code page 437 does not have"},
      {"1 0 \"a\xFF\"", "t:1: the text is not UTF-8 (byte FF)"},
      {"1 0 \"x\\xFF\"",
       "t:1: the text ends in \\x00 or \\xFF, which the door drops as padding; mark a prompt "
       "with keys"},
      {"1 0 \"x\\x00\"",
       "t:1: the text ends in \\x00 or \\xFF, which the door drops as padding; mark a prompt "
       "with keys"},
      {"1 0 \"" + std::string(256, 'x') + "\"",
       "t:1: text 1 has 256 characters; the door reads at most 255"},
      {"1 0 keys \"" + std::string(255, 'x') + "\"",
       "t:1: text 1 has 255 characters; the door reads at most 254 besides the keys marker"},
      {"1 0 \"a\"\n\n1 0 \"b\"", "t:3: text 1 again; it is first on line 1"},
      {"count 2\n5 0 \"x\"", "t:1: count 2 is below text 5 on line 2"},
      {"count 9\ncount 9", "t:2: a second count; the first is on line 1"},
      {"count 9 x", "t:1: only a comment may follow the count"},
      {"count", "t:1: no count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listing.substr(0, 40));
    try {
      ParseRalListing(c.listing, "t");
      ADD_FAILURE() << "accepted";
    } catch (const DescriptionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Without a count line the highest number listed is the count, wherever it stands. In the last
// file count and index take 2 + 3 * 2 = 8 bytes, so the texts start at 8, 9 and 12.
TEST(NimbtoolRalListingTest, CountsAndEmptyListings) {
  EXPECT_EQ(ParseRalListing("count 700 # all of them\n3 0 \"x\"\n", "t").count, 700);
  EXPECT_EQ(ParseRalListing("3 0 \"x\"\n1 0 \"y\"", "t").count, 3);
  const RalListing empty = ParseRalListing("# nothing\n", "t");
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(BuildRal(empty), Bytes("\0\0"s));
  // Texts not listed are stored as a colour byte of 0 each.
  EXPECT_EQ(BuildRal(ParseRalListing("count 3\n2 5 \"ab\"", "t")),
            Bytes("\x03\x00\x08\x00\x09\x00\x0C\x00\x00\x05"
                  "ab\x00"s));
}

TEST_F(NimbtoolRalTest, FaultsAndUsageGiveTheirExitCodes) {
  WriteFileBytes(dir_ / "bad.txt", Bytes("1 0 \"ok\"\n2 0 oops\n"));
  const ToolRun bad =
      Nimbtool({"ral", "build", (dir_ / "bad.txt").string(), (dir_ / "B.RAL").string()});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "nimbtool: " + (dir_ / "bad.txt").string() +
                         ":2: \"oops\" where the text or keys should be\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "B.RAL"));

  std::string tooMuch;
  // Each text takes 1 + 250 bytes, and count and index take 2 + 300 * 2 = 602, so text n starts at
  // 602 + (n - 1) * 251. Text 258 starts at 65109 and still fits; text 259 would start at 65360.
  for (int n = 1; n <= 300; ++n)
    tooMuch += std::to_string(n) + " 0 \"" + std::string(250, 'x') + "\"\n";
  const ToolRun big = Nimbtool({"ral", "build", "-", (dir_ / "C.RAL").string()}, tooMuch);
  EXPECT_EQ(big.code, 1);
  EXPECT_EQ(big.err,
            "nimbtool: stdin: text 259 would start at byte 65360; an index entry reaches no "
            "further than 65280\n");

  EXPECT_EQ(Nimbtool({"ral", "dump", (dir_ / "none.ral").string()}).code, 1);
  EXPECT_EQ(Nimbtool({"ral"}).code, 2);
  EXPECT_EQ(Nimbtool({"ral", "build", "x.txt"}).code, 2);
  EXPECT_EQ(Nimbtool({"ral", "dump"}).code, 2);
}

}  // namespace
}  // namespace nimbtool::test
