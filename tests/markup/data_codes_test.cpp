// The data codes of the markup: Ctrl-F for the caller's record, Ctrl-K for system data, the
// board files they read (MSGINFO.BBS, USERS.BBS, MGROUPS.RA, FGROUPS.RA), the hex colour, the
// language text and the show-file codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness/call_rig.h"
#include "harness/ral_fixture.h"
#include "markup/filter_char.h"

namespace nimb::test {
namespace {

// Feeds markup bytes one at a time through the filter of a simulated call and compares the text it
// returns, the colour state and the bytes sent with what each data code should give. The helper
// joins what the filter returns for each byte, so output that goes straight to the caller, as a
// shown file does, is missing from its result and is looked for in the sent bytes. Two
// parameterised suites cover codes made of an introducer and one character; the fixture tests
// cover codes that need files, the clock, the line or more bytes. Board settings are made before
// RunCall, changes to the live record inside its callback.
std::string Filter(CallRig& d, std::string_view bytes) {
  std::string shown;
  for (char c : bytes) shown += d.Markup.FilterChar(static_cast<std::uint8_t>(c));
  return shown;
}

using RecordSetup = void (*)(ExitInfoRecord&);

// The setup is a plain function pointer, so the lambdas in the table may not capture anything. It
// edits the board's exit record, and the expected text is compared whole, trailing spaces
// included.
struct CallerCase {
  const char* name;
  char code;
  RecordSetup setup;
  const char* shown;
};

class MarkupCallerDataTest : public ::testing::TestWithParam<CallerCase> {};

// The setup runs before RunCall, so the call starts with the changed record. The last check
// matters most for a code nobody knows: it must still end after its one character, or the filter
// would swallow the text behind it.
TEST_P(MarkupCallerDataTest, ShowsTheCallersData) {
  const auto& c = GetParam();
  CallRig t(CallerMode::Ansi);
  c.setup(t.board.exitInfo);
  t.RunCall([&](CallRig& d) {
    // The braces build a string of two bytes, the introducer and the code. Parentheses would
    // choose the constructor taking a count and a character, giving six copies of the code.
    EXPECT_EQ(Filter(d, std::string{'\x06', c.code}), c.shown);
    EXPECT_FALSE(d.Markup.Collecting());
  });
}

// Leaves the rig's own record in place, so the expected values of these cases (John Doe,
// Springfield, level 100) change if the rig's defaults do.
void Nothing(ExitInfoRecord&) {}

// Flags read from bit 0 on the left: 0x81 has bits 0 and 7 set and gives X------X. 0xFB clears
// only bit 2, so that case fails if any other bit is read. The stored date has its month first, so
// 12-25-98 comes out day first, with a trailing space that belongs to the result. The closing
// lambda takes test names from the table; they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    MarkupCallerData, MarkupCallerDataTest,
    ::testing::Values(
        CallerCase{"Name", 'A', Nothing, "John Doe"},
        CallerCase{"NameLowerCaseCode", 'a', Nothing, "John Doe"},
        CallerCase{"Location", 'B', Nothing, "Springfield"},
        CallerCase{"Unknown", 'C', Nothing, "Unknown"},
        CallerCase{"DataPhone", 'D', [](ExitInfoRecord& r) { r.DataPhone = "555-0100"; },
                   "555-0100"},
        CallerCase{"LastCallDateInTheCallersFormat", 'F',
                   [](ExitInfoRecord& r) { r.LastCallDate = "12-25-98"; }, "25-12-98 "},
        CallerCase{"FlagsA", 'H', [](ExitInfoRecord& r) { r.FlagsA = 0x81; }, "X------X"},
        CallerCase{"FlagsDNone", 'K', Nothing, "--------"},
        CallerCase{"NegativeCreditIsZero", 'L', [](ExitInfoRecord& r) { r.NetmailCredit = -5; },
                   "0"},
        CallerCase{"SecurityLevel", 'O', Nothing, "100"},
        CallerCase{"FirstNameOfTwo", 'W', Nothing, "John"},
        CallerCase{"FirstNameOfOne", 'W', [](ExitInfoRecord& r) { r.UserName = "Cher"; }, "Cher"},
        CallerCase{"AnsiOn", 'X', Nothing, "ON "},
        CallerCase{"AnsiOff", 'X', [](ExitInfoRecord& r) { r.Attribute1 = 0; }, "OFF"},
        CallerCase{"Attribute1Bit7", '1', [](ExitInfoRecord& r) { r.Attribute1 = 0x88; }, "ON "},
        CallerCase{"Attribute2Bit7", '(', [](ExitInfoRecord& r) { r.Attribute2 = 0x80; }, "ON "},
        CallerCase{"Attribute2Bit2Clear", ';', [](ExitInfoRecord& r) { r.Attribute2 = 0xFB; },
                   "OFF"},
        CallerCase{"Handle", '3', Nothing, "Johnny"},
        CallerCase{"DateFormatName", '<', Nothing, "DD-MM-YY"},
        CallerCase{"DateFormatNameFour", '<', [](ExitInfoRecord& r) { r.DateFormat = 4; },
                   "DD-Mmm-YY"},
        CallerCase{"NotForwarded", '=', Nothing, "OFF"},
        CallerCase{"Forwarded", '=', [](ExitInfoRecord& r) { r.ForwardTo = "Bob"; }, "ON "},
        CallerCase{"ForwardedToNobody", '>', Nothing, "Nobody"},
        CallerCase{"ForwardedToBob", '>', [](ExitInfoRecord& r) { r.ForwardTo = "Bob"; }, "Bob"},
        CallerCase{"DownloadsPerUpload", '?',
                   [](ExitInfoRecord& r) {
                     // The figures of these cases fit a divisor of uploads plus one, in whole
                     // numbers: 10 / (4 + 1) is 2.
                     r.DownloadFiles = 10;
                     r.UploadFiles = 4;
                   },
                   "2"},
        CallerCase{"DownloadsWithoutUploads", '?',
                   [](ExitInfoRecord& r) {
                     // With no uploads the divisor is 0 + 1, so the downloads come out unchanged:
                     // 3 / 1 is 3.
                     r.DownloadFiles = 3;
                     r.UploadFiles = 0;
                   },
                   "3"},
        CallerCase{"DivisorOfZero", '?',
                   [](ExitInfoRecord& r) {
                     // An upload count of -1 brings the divisor to zero, and the code must then
                     // show 0 instead of dividing.
                     r.DownloadFiles = 3;
                     r.UploadFiles = -1;
                   },
                   "0"},
        CallerCase{"KilobytesPerUpload", '@',
                   [](ExitInfoRecord& r) {
                     // 900 / (299 + 1) is exactly 3, so a larger divisor would already drop the
                     // result to 2.
                     r.DownloadKb = 900;
                     r.UploadKb = 299;
                   },
                   "3"},
        CallerCase{"LanguageName", '\\', Nothing, "English"},
        CallerCase{"Protocol", '!', [](ExitInfoRecord& r) { r.DefaultProtocol = 'Z'; }, "Z"},
        CallerCase{"MessageGroupNumber", '+', [](ExitInfoRecord& r) { r.MessageGroup = 7; }, "7"},
        CallerCase{"Sex", '\'', [](ExitInfoRecord& r) { r.Sex = 2; }, "Female"},
        CallerCase{"NoSuchCode", '9', Nothing, ""}),
    [](const auto& param) { return std::string(param.param.name); });

// The setup takes the whole rig because some cases change the node number in Caller and not the
// record.
struct SystemCase {
  const char* name;
  char code;
  void (*setup)(CallRig&);
  const char* shown;
};

class MarkupSystemDataTest : public ::testing::TestWithParam<SystemCase> {};

// The setup runs inside the call here, so these cases also show that a code reads the value as it
// stands when the code arrives.
TEST_P(MarkupSystemDataTest, ShowsTheSystemData) {
  const auto& c = GetParam();
  CallRig t(CallerMode::Ansi);
  t.RunCall([&](CallRig& d) {
    c.setup(d);
    EXPECT_EQ(Filter(d, std::string{'\x0B', c.code}), c.shown);
    EXPECT_FALSE(d.Markup.Collecting());
  });
}

// Letters work in either case, as the lower-case code for the calls shows. Node numbers are padded
// to two digits, 7 to 07, while the other numbers are not. The two cases without a board file
// expect 0, and an unknown code gives no text.
INSTANTIATE_TEST_SUITE_P(
    MarkupSystemData, MarkupSystemDataTest,
    ::testing::Values(
        SystemCase{"MessageArea", '1', [](CallRig& d) { d.Record().MessageArea = 12; }, "12"},
        SystemCase{"Calls", 'a', [](CallRig& d) { d.Record().TotalSystemCalls = 4711; }, "4711"},
        SystemCase{"LastCaller", 'B', [](CallRig& d) { d.Record().LastCallerName = "Ann"; }, "Ann"},
        SystemCase{"Pages", 'F', [](CallRig& d) { d.Record().TimesPagedSysop = 3; }, "3"},
        SystemCase{"TimeLeft", 'O', [](CallRig& d) { d.Record().TimeLeftMinutes = 42; }, "42"},
        SystemCase{"Rate", 'R', [](CallRig&) {}, "19200"},
        SystemCase{"Event", 'V', [](CallRig& d) { d.Record().EventStartTime = "04:30"; }, "04:30"},
        SystemCase{"Zeros", 'N', [](CallRig&) {}, "00"},
        SystemCase{"ZerosToo", 'P', [](CallRig&) {}, "00"},
        SystemCase{"NodeSeven", 'W', [](CallRig& d) { d.Caller.NodeNumber = 7; }, "07"},
        SystemCase{"NodeTwelve", 'W', [](CallRig& d) { d.Caller.NodeNumber = 12; }, "12"},
        SystemCase{"NoMessageInfo", 'C', [](CallRig&) {}, "0"},
        SystemCase{"NoUsers", 'H', [](CallRig&) {}, "0"},
        SystemCase{"NoSuchCode", 'Q', [](CallRig&) {}, ""}),
    [](const auto& param) { return std::string(param.param.name); });

// The fixture is itself a rig, so a test can set up the board, the simulated files and the line
// before it starts the call with RunCall.
class MarkupTest : public ::testing::Test, public CallRig {
 protected:
  // Low byte first, as the board files store their words: 900 is 0x0384 and becomes the bytes 84
  // 03.
  static std::string Word(std::uint16_t n) {
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
  }
  // A group file of 153-byte records, the name as a counted string at offset 2.
  static std::string Groups(std::initializer_list<std::string_view> names) {
    // Records are numbered from 1 in the order of the names, so the second name is the one group
    // number 2 must find.
    std::string file;
    std::uint16_t number = 1;
    for (auto name : names) {
      std::string record = Word(number++) + static_cast<char>(name.size()) + std::string(name);
      // Zero bytes fill the record up to its fixed size. The number and the length take three
      // bytes, so a name of more than 150 would be cut here while its length byte still counted
      // all of it.
      record.resize(153, '\0');
      file += record;
    }
    return file;
  }
};

TEST_F(MarkupTest, DateAndTimeFromTheClock) {
  static constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
  RunCall([&](CallRig& d) {
    const DateTime now = sim.clock.Now();
    // Room for five characters of time and nine of date, each with its closing zero.
    char time[8], date[12];
    std::snprintf(time, sizeof time, "%02d:%02d", now.hour, now.minute);
    std::snprintf(date, sizeof date, "%02d-%02d-%02d ", now.day, now.month, now.year % 100);
    EXPECT_EQ(Filter(d, "\x0BG"), kWeekdays[now.weekday]);
    EXPECT_EQ(Filter(d, "\x0Bs"), std::string(kWeekdays[now.weekday], 3));
    EXPECT_EQ(Filter(d, "\x0BI"), time);
    EXPECT_EQ(Filter(d, "\x0BJ"), date) << "the caller's own format, DD-MM-YY";
  });
}

TEST_F(MarkupTest, MessageCountsFromMsgInfo) {
  board.config.MessageBaseDir = "C:\\RA\\MSG";
  RunCall([&](CallRig& d) {
    // Three words at offsets 0, 2 and 4. Code D shows the first, E the second and C the third, and
    // three different values reveal any mix-up.
    sim.os.WriteFile("RA/MSG/MSGINFO.BBS", Word(5) + Word(900) + Word(300) + "rest");
    // The literals are split because C, D and E are hex digits: written together, the escape would
    // take the letter in as part of its number.
    EXPECT_EQ(Filter(d,
                     "\x0B"
                     "C|\x0B"
                     "D|\x0B"
                     "E"),
              "300|5|900");
    // Five bytes, one short of three words. All three codes must show 0, even those whose own word
    // is complete, and the counts shown before must not linger.
    sim.os.WriteFile("RA/MSG/MSGINFO.BBS", Word(5) + Word(900) + "\x01");
    EXPECT_EQ(Filter(d,
                     "\x0B"
                     "C\x0B"
                     "D\x0B"
                     "E"),
              "000")
        << "a file shorter than six bytes is not read";
  });
}

TEST_F(MarkupTest, UserCountFromUsersBbs) {
  // The trailing backslash is deliberate: the message test gives the directory without one, and
  // both spellings must lead to the file.
  board.config.MessageBaseDir = "C:\\RA\\MSG\\";
  RunCall([&](CallRig& d) {
    // Three whole records of 1016 bytes and one that lacks its last byte: 4063 / 1016 is 3, so the
    // incomplete record is not counted.
    sim.os.WriteFile("RA/MSG/USERS.BBS", std::string(3 * 1016 + 1015, 'u'));
    EXPECT_EQ(Filter(d, "\x0BH"), "3");
  });
}

TEST_F(MarkupTest, GroupNamesFromStartThenSystemDirectory) {
  board.config.MultiLine = 1;
  board.startDir = "NODE2";
  board.exitInfo.FileGroup = 2;
  board.exitInfo.MessageGroup = 1;
  RunCall([&](CallRig& d) {
    EXPECT_EQ(Filter(d, "\x06#|\x06)"), "|") << "no group files";
    sim.os.WriteFile("RA/FGROUPS.RA", Groups({"Utilities", "Games"}));
    sim.os.WriteFile("RA/MGROUPS.RA", Groups({"System wide"}));
    // Only the message groups exist in both directories, so the start directory must win for them
    // while the file groups are still found in the system directory.
    sim.os.WriteFile("NODE2/MGROUPS.RA", Groups({"This node"}));
    EXPECT_EQ(Filter(d, "\x06#|\x06)"), "Games|This node");
    // One number past the last of two records and one below the first: both must give an empty
    // name.
    d.Record().FileGroup = 3;
    d.Record().MessageGroup = 0;
    EXPECT_EQ(Filter(d, "\x06#|\x06)"), "|") << "no such records";
  });
}

TEST_F(MarkupTest, HangUpLowersDtrForARemoteCaller) {
  RunCall([&](CallRig& d) {
    // Forgets the calls made while the call was set up, so that the first one left is the code's
    // own.
    sim.line.calls.clear();
    EXPECT_EQ(Filter(d, "\x0BX"), "");
  });
  // Must stop the test when the list is empty, since front() may not be called then.
  ASSERT_FALSE(sim.line.calls.empty());
  EXPECT_EQ(sim.line.calls.front().substr(0, 5), "dtr 0");
}

TEST_F(MarkupTest, HangUpDoesNothingLocally) {
  board.exitInfo.BaudRate = 0;
  RunCall([&](CallRig& d) {
    sim.line.calls.clear();
    EXPECT_EQ(Filter(d, "\x0BX"), "");
  });
  // Other line calls are allowed; only lowering DTR is not.
  for (const auto& call : sim.line.calls) EXPECT_NE(call.substr(0, 5), "dtr 0");
}

TEST_F(MarkupTest, HexColourSetsTheAttribute) {
  RunCall([&](CallRig& d) {
    // Both sides start from the same colour, so no change is pending and the sent bytes compared
    // at the end come from the codes alone.
    d.Console.TextAttr = d.Terminal.SentAttr = 0x07;
    EXPECT_EQ(Filter(d, "\x0B[1"), "");
    EXPECT_EQ(d.Console.TextAttr, 0x07);
    EXPECT_EQ(Filter(d, "E"), "");
    EXPECT_EQ(d.Console.TextAttr, 0x1E);
    EXPECT_EQ(Filter(d, "\x0B[4fx"), "x") << "lower-case digits";
    EXPECT_EQ(d.Console.TextAttr, 0x4F);
  });
  // 1E is bright yellow on blue and sends 1;33;44. For 4F the bright attribute is already on, so
  // only white and the red background are sent.
  EXPECT_EQ(sim.line.sent, "\x1B[1;33;44m\x1B[37;41m");
}

TEST_F(MarkupTest, ClearToEndOfLineCode) {
  RunCall([&](CallRig& d) { EXPECT_EQ(Filter(d, "\x0B\\"), ""); });
  EXPECT_EQ(sim.line.sent, "\x1B[K");
}

TEST_F(MarkupTest, LanguageTextByNumber) {
  RunCall([&](CallRig& d) {
    // The number has exactly three digits: after two the code is still open, and the third
    // completes it without a closing character.
    EXPECT_EQ(Filter(d, "\x0B]06"), "");
    EXPECT_EQ(Filter(d, "5"), "WARNING -- Time remaining:") << "the built-in text 65";
    EXPECT_EQ(Filter(d, "\x0B]999x"), "x") << "a text that does not exist";
  });
}

// A language text the board stored in a colour: reached through a data code, its colour takes
// effect on both sides and its colour code is never shown; in a date it is its letters alone.
TEST_F(MarkupTest, ColouredLanguageTextsTakeTheirColour) {
  // Texts are numbered from 1 and the vector from 0, hence the - 1 below. The size must cover the
  // highest number used, 384.
  std::vector<RalEntry> texts(395);
  texts[117 - 1] = {10, "ON "};
  texts[252 - 1] = {11, "Monday"};
  texts[384 - 1] = {12, "Jan"};
  board.languageFile = RalFile(texts);
  board.exitInfo.DateFormat = 4;
  board.exitInfo.LastCallDate = "01-15-26";
  RunCall([&](CallRig& d) {
    d.Console.TextAttr = 0x07;
    d.Screen.SyncColour();
    d.Out.Write(
        "\x06X|\x0B]117|\x0BS|\x06"
        "F");
  });
  const std::string& sent = Sent();
  // Colour 10 is bright green and is sent once, since the second ON has the same colour. Colour 11
  // needs only 36 because bright is already on. Jan is stored in colour 12, yet no colour code
  // stands before it in the date.
  EXPECT_EQ(sent, "\x1B[37m\x1B[1;32mON |ON |\x1B[36mMon|15-Jan-26");
  EXPECT_EQ(Video.At(0, 0).attribute, 0x0A);
}

TEST_F(MarkupTest, ShowFileCode) {
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/HELLO.ASC", "Hello there");
    // The surrounding < and > come back as text while the file itself goes to the line. The name
    // ends at the bar and is given without its extension.
    EXPECT_EQ(Filter(d, "<\x0B!HELLO|>"), "<>");
    EXPECT_FALSE(d.Markup.Collecting());
    EXPECT_EQ(Filter(d, "\x0B!NOSUCH|."), ".");
  });
  EXPECT_EQ(sim.line.sent, "Hello there");
}

// Outside a display the file stops at the default stop keys; inside one it has none of its own.
TEST_F(MarkupTest, ShowFileStopKeys) {
  for (const bool inDisplay : {false, true}) {
    // A fresh rig for each round, so that no sent bytes or waiting keys carry over.
    CallRig t(CallerMode::Ansi);
    t.RunCall([&](CallRig& d) {
      t.sim.os.WriteFile("DOOR/HELLO.ASC", "Hello there");
      // Set by hand to stand for a display in progress, and taken back before the callback ends so
      // the rest of the call runs outside one.
      d.Display.DisplayActive = inDisplay;
      // The stop key is already waiting when the file starts, so outside a display the whole text
      // must not get through.
      t.sim.line.Type("s");
      t.sim.line.Refresh();
      Filter(d, "\x0B!HELLO|");
      d.Display.DisplayActive = false;
    });
    EXPECT_EQ(t.sim.line.sent.find("Hello there") != std::string::npos, inDisplay)
        << "in a display: " << inDisplay;
  }
}

}  // namespace
}  // namespace nimb::test
