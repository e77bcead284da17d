// nimb.toml: every key optional with its default, UTF-8 strings turned into CP437, and a file
// that cannot be used named by its line and key.
#include "board/door_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/toml_escape.h"
#include "harness/temp_dir.h"
#include "support/cp437.h"

namespace nimb {
namespace {

// Feeds TOML text to ReadDoorSettings, which either returns a filled DoorSettings or throws
// DoorSettingsError, and checks both outcomes. The second argument is the name the messages quote.
// Good input is checked field by field; bad input goes through ExpectError, which compares the
// start of a message, or through the BadSettings table, which compares the whole of it. Wording
// and line numbers of the messages are therefore fixed by these tests.
TEST(DoorSettingsTest, AnEmptyFileGivesTheDefaults) {
  const DoorSettings settings = ReadDoorSettings("", "nimb.toml");
  // Days run from 0 to 6 with Monday at 1 and Saturday at 6, as the next test shows, which leaves
  // 0 for Sunday.
  for (int day = 0; day < 7; ++day) {
    EXPECT_EQ(settings.pagingStart[day], "00:00");
    EXPECT_EQ(settings.pagingEnd[day], "23:59");
  }
  EXPECT_EQ(settings.logPath, "");
  EXPECT_FALSE(settings.shortLogFormat);
  EXPECT_EQ(settings.statusForeground, 0);
  EXPECT_EQ(settings.statusBackground, 7);
  EXPECT_EQ(settings.chatTitle, "");
  EXPECT_EQ(settings.languageFile, "");
  EXPECT_EQ(settings.macros[0], "");
}

TEST(DoorSettingsTest, ReadsEveryKey) {
  const DoorSettings settings = ReadDoorSettings(R"(
[paging]
monday = "08:00-22:00"
saturday = "22:00-02:00"

[log]
path = "/srv/bbs/logs/system.log"
format = "short"

[status_line]
foreground = 15
background = 1

[chat]
title = "Chat with the sysop ▒"
external_command = "/usr/local/bin/chat *N"
macros = ["Hello, ☺!", "Bye"]

[language]
file = "/srv/door/ENGLISH.RAL"

[files]
semaphore_dir = "/srv/bbs/sem"
)",
                                                 "nimb.toml");
  EXPECT_EQ(settings.pagingStart[1], "08:00");
  EXPECT_EQ(settings.pagingEnd[1], "22:00");
  // Hours that run past midnight are kept as written, with the start later than the end; they are
  // neither swapped nor refused.
  EXPECT_EQ(settings.pagingStart[6], "22:00");
  EXPECT_EQ(settings.pagingEnd[6], "02:00");
  EXPECT_EQ(settings.pagingStart[0], "00:00") << "a day not named keeps the default";
  EXPECT_EQ(settings.logPath, "/srv/bbs/logs/system.log");
  EXPECT_TRUE(settings.shortLogFormat);
  EXPECT_EQ(settings.statusForeground, 15);
  EXPECT_EQ(settings.statusBackground, 1);
  // Chat texts are stored in CP437, one byte per character: the three UTF-8 bytes of ▒ become
  // 0xB1, and ☺ in the first macro becomes 0x01.
  EXPECT_EQ(settings.chatTitle, "Chat with the sysop \xB1");
  EXPECT_EQ(settings.externalChat, "/usr/local/bin/chat *N");
  EXPECT_EQ(settings.macros[0], "Hello, \x01!");
  EXPECT_EQ(settings.macros[1], "Bye");
  EXPECT_EQ(settings.macros[2], "");
  EXPECT_EQ(settings.languageFile, "/srv/door/ENGLISH.RAL");
  EXPECT_EQ(settings.semaphoreDir, "/srv/bbs/sem");
}

// The sample in share/ says what it does: as it ships it changes nothing, and every example
// line it shows, uncommented, is a setting the door takes.
TEST(DoorSettingsTest, TheSampleShipsTheDefaultsAndItsExamplesAreSettings) {
  const std::string sample =
      test::ReadFile(std::filesystem::path(SOURCE_ROOT) / "share" / "nimb.toml");
  const DoorSettings shipped = ReadDoorSettings(sample, "nimb.toml");
  const DoorSettings defaults;
  EXPECT_EQ(shipped.pagingStart, defaults.pagingStart);
  EXPECT_EQ(shipped.logPath, defaults.logPath);
  EXPECT_EQ(shipped.chatTitle, defaults.chatTitle);
  std::string examples;
  int uncommented = 0;
  std::istringstream lines(sample);
  for (std::string line; std::getline(lines, line);) {
    // A line counts as an example when it starts with "# " and holds " = ", so prose in the sample
    // must not contain " = " or it would be parsed as TOML. Section headers must stand uncommented
    // there: "# [log]" would not match, and its keys would fall into the section before.
    if (line.starts_with("# ") && line.find(" = ") != std::string::npos) {
      line.erase(0, 2);
      ++uncommented;
    }
    examples += line + "\n";
  }
  const DoorSettings example = ReadDoorSettings(examples, "nimb.toml");
  // Seven weekdays, two keys each for log and status_line, three for chat and one each for
  // language and files make 16. A new key needs an example in the sample and a higher count here.
  EXPECT_EQ(uncommented, 16);  // every key the door knows
  EXPECT_EQ(example.pagingStart[5], "18:00");
  EXPECT_EQ(example.pagingEnd[5], "02:00");
  EXPECT_EQ(example.logPath, "/srv/bbs/logs/door.log");
  EXPECT_EQ(example.macros[1], "One moment, please.");
  EXPECT_EQ(example.semaphoreDir, "/srv/bbs/semaphores");
}

// toml++ cannot tell whether some code points are whitespace (Latin-1 letters, Greek and
// Cyrillic among them); the file still means what it says wherever one of them stands.
std::string Utf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

void ExpectError(const std::string& text, const std::string& start) {
  try {
    ReadDoorSettings(text, "nimb.toml");
    ADD_FAILURE() << "read without an error: " << text;
  } catch (const DoorSettingsError& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with(start)) << message;
    EXPECT_EQ(message.find(kTomlReplacementCharacter), std::string::npos)
        << "the message quotes another character than the file's: " << message;
  }
}

TEST(DoorSettingsTest, EveryCodePointTomlCannotClassifyReadsAsWritten) {
  std::vector<char32_t> all;
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (TomlCannotClassify(c)) all.push_back(c);
  }
  // Fatal on purpose of the loop below: if the scan found nothing, that loop would pass without
  // checking anything.
  ASSERT_EQ(all.size(), 3019u);
  for (char32_t c : all) {
    const std::string u = Utf8(c);
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
    // In the third text the backslash at the line end swallows the newline and the spaces up to
    // the next character that is not whitespace, so the character must survive. The fourth drops
    // its first newline and ends in four quotes, of which the first is content. log.path serves
    // here because it comes back as UTF-8, whereas chat texts must fit CP437.
    const std::pair<std::string, std::string> values[] = {
        {"[log]\npath = \"a" + u + "b\"\n", "a" + u + "b"},
        {"[log]\npath = 'C:\\x\"" + u + "'\n", "C:\\x\"" + u},
        {"[log]\npath = \"\"\"a\\\n   " + u + "\"\"\"\n", "a" + u},
        {"[log]\npath = '''\n" + u + "\\''''\n", u + "\\'"},
        {"# " + u + "\n[log] # " + u + u + "\npath = \"x\" #" + u + "\n", "x"},
    };
    for (const auto& [text, path] : values) {
      EXPECT_EQ(ReadDoorSettings(text, "nimb.toml").logPath, path) << text;
    }
    ExpectError("\"" + u + "\" = 1\n",
                "nimb.toml line 1: " + u + " is not a section of the door's settings");
    // From here on the text is not valid TOML: the character is a bare value, then trails a
    // finished value, then follows a backslash, where it forms no known escape.
    ExpectError("[log]\npath = " + u + "\n", "nimb.toml line 2: ");
    ExpectError("[log]\nformat = \"long\"" + u + "\n", "nimb.toml line 2: ");
    ExpectError("[log]\n\npath = \"\\" + u + "\"\n", "nimb.toml line 3: ");
    ExpectError("[log]\npath = \"\"\"\\" + u + "\"\"\"\n", "nimb.toml line 2: ");
  }
}

struct BadSettings {
  const char* name;
  const char* text;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadSettings; without it a failure would print the struct as raw bytes.
void PrintTo(const BadSettings& c, std::ostream* os) {
  *os << c.name;
}

class DoorSettingsErrors : public ::testing::TestWithParam<BadSettings> {};

TEST_P(DoorSettingsErrors, NameTheLineAndTheKey) {
  try {
    ReadDoorSettings(GetParam().text, "/srv/door/nimb.toml");
    FAIL() << "read without an error";
  } catch (const DoorSettingsError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// A bad value is reported at the line of its key, so the blank line in OutOfRange gives 3; an
// unknown section is reported at its header. The TooLong title has 37 characters against a limit
// of 35. The 1 in chat.macros[1] counts from 0 and means the second entry. In NotToml the text
// after the line number is toml++'s own, so another version of that library may word it
// differently.
INSTANTIATE_TEST_SUITE_P(
    Settings, DoorSettingsErrors,
    ::testing::Values(
        BadSettings{"WrongType", "[status_line]\nforeground = \"white\"\n",
                    "/srv/door/nimb.toml line 2: status_line.foreground must be a whole number"},
        BadSettings{"OutOfRange", "[status_line]\n\nbackground = 9\n",
                    "/srv/door/nimb.toml line 3: status_line.background must be from 0 to 7"},
        BadSettings{"NotCp437", "[chat]\ntitle = \"Chat \xE2\x82\xAC\"\n",
                    "/srv/door/nimb.toml line 2: chat.title has a character that CP437 lacks"},
        BadSettings{"TooLong", "[chat]\ntitle = \"0123456789012345678901234567890123456\"\n",
                    "/srv/door/nimb.toml line 2: chat.title is longer than 35 characters"},
        BadSettings{"BadHours", "[paging]\nfriday = \"8-22\"\n",
                    "/srv/door/nimb.toml line 2: paging.friday must be hours such as "
                    "\"08:00-22:00\""},
        BadSettings{"HourBeyondTheDay", "[paging]\nfriday = \"08:00-24:00\"\n",
                    "/srv/door/nimb.toml line 2: paging.friday must be hours such as "
                    "\"08:00-22:00\""},
        // A key or a section the door does not know names the nearest it knows.
        BadSettings{"UnknownKey", "[log]\nfromat = \"short\"\n",
                    "/srv/door/nimb.toml line 2: log.fromat is not a key of the door's settings; "
                    "did you mean log.format?"},
        BadSettings{"MisspeltWeekday", "[paging]\nmonady = \"08:00-22:00\"\n",
                    "/srv/door/nimb.toml line 2: paging.monady is not a key of the door's "
                    "settings; did you mean paging.monday?"},
        BadSettings{"KeyOfAnotherSection", "[chat]\nsemaphore_dir = \"/srv/sem\"\n",
                    "/srv/door/nimb.toml line 2: chat.semaphore_dir is not a key of the door's "
                    "settings; did you mean files.semaphore_dir ([files] semaphore_dir)?"},
        BadSettings{"NoKeyNearIt", "[log]\ncolour = 3\n",
                    "/srv/door/nimb.toml line 2: log.colour is not a key of the door's settings; "
                    "[log] takes path and format"},
        BadSettings{"UnknownSection", "[pageing]\nmonday = \"08:00-22:00\"\n",
                    "/srv/door/nimb.toml line 1: pageing is not a section of the door's settings; "
                    "did you mean [paging]?"},
        BadSettings{"KeyWithoutItsSection", "title = \"Chat\"\n",
                    "/srv/door/nimb.toml line 1: title is not a section of the door's settings; "
                    "did you mean chat.title ([chat] title)?"},
        BadSettings{"NoSectionNearIt", "[sound]\ntone = 880\n",
                    "/srv/door/nimb.toml line 1: sound is not a section of the door's settings; "
                    "the sections are [paging], [log], [status_line], [chat], [language], "
                    "[files]"},
        BadSettings{"SectionNotATable", "log = \"/tmp/x\"\n",
                    "/srv/door/nimb.toml line 1: log must be a table ([log])"},
        BadSettings{"LogFormat", "[log]\nformat = \"medium\"\n",
                    "/srv/door/nimb.toml line 2: log.format must be \"long\" or \"short\""},
        BadSettings{"MacroNotAString", "[chat]\nmacros = [\"a\", 3]\n",
                    "/srv/door/nimb.toml line 2: chat.macros[1] must be a string"},
        BadSettings{"MacrosNotAnArray", "[chat]\nmacros = \"a\"\n",
                    "/srv/door/nimb.toml line 2: chat.macros must be an array of strings"},
        BadSettings{"NotToml", "[chat\ntitle = 1\n",
                    "/srv/door/nimb.toml line 1: Error while parsing table header: expected "
                    "']', saw '\\n'"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb
