// Language texts: choosing the caller's language through LANGUAGE.RA with its fallbacks and
// messages, reading texts from a .RAL file (index arithmetic, colour codes, padding, damaged
// files, read failures) and the built-in defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "board/language_texts.h"
#include "harness/board_rig.h"
#include "harness/ral_fixture.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::test {
namespace {

// Runs the door's language code against a simulated file system. A test first fills board and
// files, then calls MakeDoor, Loaded or LoadedWith, which write them out and build the rig; later
// changes to either do not reach a rig already built. LoadLanguage tries the caller's language,
// then language 1, then the default file, and leaves the built-in texts if none can be used.
// LanguageText then answers from the open .RAL file or from those built-in texts. What the door
// said, logged and waited is read back from the simulated platform.
class LanguageTest : public ::testing::Test {
 protected:
  // The board's side whose record has been read, as start-up has it when the language is
  // loaded.
  BoardRig& MakeDoor() {
    // The test's own files go on top of the plain board, so they win where both have the same
    // path. A second call replaces the rig, which leaves references from the first one dangling,
    // but files already on the simulated disk stay.
    WriteBoardWithoutLanguages(board, sim.os);
    for (const auto& [path, bytes] : files) sim.os.WriteFile(path, bytes);
    door = std::make_unique<BoardRig>(sim);
    door->Bbs.Config = board.config;
    door->Bbs.SystemDir = "C:\\RA\\";
    door->Record() = board.exitInfo;
    return *door;
  }

  BoardRig& Loaded() {
    BoardRig& d = MakeDoor();
    d.Language.LoadLanguage();
    return d;
  }

  // The board's languages: 1 English, 2 Deutsch, 3 one whose file is missing.
  void WriteLanguages() {
    files["RA/LANGUAGE.RA"] = LanguageList({
        LanguageEntry("English", "C:\\RA\\EN.RAL", "C:\\RA\\TXT_EN\\"),
        LanguageEntry("Deutsch", "C:\\RA\\DE.RAL", "C:\\RA\\TXT_DE\\"),
        LanguageEntry("Missing", "C:\\RA\\NONE.RAL"),
    });
    files["RA/EN.RAL"] = RalFile({{0, "Y Yep"}});
    files["RA/DE.RAL"] = RalFile({{0, "J Ja"}});
  }

  // A language file of these texts as language 1 of the board.
  BoardRig& LoadedWith(const std::string& ral) {
    files["RA/LANGUAGE.RA"] = LanguageList({LanguageEntry("Test", "C:\\RA\\TEST.RAL")});
    files["RA/TEST.RAL"] = ral;
    // Must be set before Loaded, because MakeDoor copies exitInfo into the door's record.
    board.exitInfo.LanguageNumber = 1;
    return Loaded();
  }

  // Asks for the file with DenyAll, which is refused while another handle is open on it.
  // OpenExisting creates nothing, so the file must exist for the answer to mean anything.
  bool HeldByTheDoor(const std::string& dosPath) {
    return !sim.os.Open(dosPath, FileAccess::ReadWrite, ShareMode::DenyAll,
                        Disposition::OpenExisting);
  }

  std::string DoorLog() {
    return sim.os.Exists("RA/RA.LOG") ? sim.os.ReadFile("RA/RA.LOG") : std::string();
  }

  SimPlatform sim;
  TestBoard board;
  std::map<std::string, std::string> files;
  // Declared after sim so that it is destroyed first; the rig works on that platform.
  std::unique_ptr<BoardRig> door;
};

TEST_F(LanguageTest, NothingToLoadGivesTheThreeMessagesTheLogLineAndTheDefaults) {
  BoardRig& d = MakeDoor();
  const auto before = sim.clock.ElapsedMilliseconds();
  d.Language.LoadLanguage();
  EXPECT_EQ(sim.os.Diagnostics(), (std::vector<std::string>{kTryLanguage1, kTryDefault, kNoRal}));
  // A plain delay of a second after the first and the last message.
  EXPECT_EQ(sim.clock.ElapsedMilliseconds() - before, 2000u);
  // Of the three messages only the last reaches the door log; the two "Trying" lines are shown but
  // not logged.
  const std::string log = DoorLog();
  EXPECT_NE(log.find(kNoRal), std::string::npos) << log;
  EXPECT_EQ(log.find("Trying"), std::string::npos) << log;

  EXPECT_EQ(d.LanguageText(65), "WARNING -- Time remaining:");
  EXPECT_EQ(d.LanguageText(0), "");
  EXPECT_EQ(d.LanguageText(70), "");
  // Counts the texts of a loaded file, not the built-in ones, so it is 0 although text 65 has just
  // been answered.
  EXPECT_EQ(d.Language.LanguageTextCount(), 0);
  EXPECT_EQ(d.Language.LanguageName(), "Default");
  EXPECT_EQ(d.Language.LanguageRecord().LanguageFile.view(), "ENGLISH.RAL");
  EXPECT_EQ(d.Record().LanguageNumber, 0);
}

TEST_F(LanguageTest, WithoutWarningsTheSameFallbacksAreSilent) {
  BoardRig& d = MakeDoor();
  d.Options.ShowLanguageWarnings = false;
  const auto before = sim.clock.ElapsedMilliseconds();
  d.Language.LoadLanguage();
  EXPECT_TRUE(sim.os.Diagnostics().empty());
  // Without warnings the two one-second delays go as well, not just the messages.
  EXPECT_EQ(sim.clock.ElapsedMilliseconds(), before);
  EXPECT_EQ(DoorLog(), "");
  EXPECT_EQ(d.Language.LanguageName(), "Default");
  EXPECT_EQ(d.Record().LanguageNumber, 0);
  EXPECT_EQ(d.LanguageText(1), "Y Yes");
}

struct ChoiceCase {
  const char* name;
  std::uint8_t languageNumber;
  // Files of the board left out: LANGUAGE.RA, EN.RAL (language 1), DE.RAL (2), ENGLISH.RAL.
  std::vector<std::string> absent;
  std::vector<std::string> messages;
  const char* languageName;
  const char* textDir;
  // The record keeps the caller's number when language 1 merely stands in (3 stays 3, 9 stays 9).
  // It becomes 1 if it was 0, and 0 once the default file or the built-in texts are used.
  std::uint8_t numberAfter;
  const char* text1;
};

class LanguageChoiceTest : public LanguageTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoiceTest, LanguageNumberAndFallbacks) {
  const ChoiceCase& c = GetParam();
  WriteLanguages();
  // Each source has its own text 1, so the text shows which one was used: "Y Yep" for language 1,
  // "Y Fallback" for this file and "Y Yes" for the built-in texts.
  files["RA/ENGLISH.RAL"] = RalFile({{0, "Y Fallback"}});
  for (const std::string& name : c.absent) files.erase("RA/" + name);
  board.exitInfo.LanguageNumber = c.languageNumber;
  BoardRig& d = Loaded();
  EXPECT_EQ(sim.os.Diagnostics(), c.messages);
  EXPECT_EQ(d.Language.LanguageName(), c.languageName);
  EXPECT_EQ(d.Language.LanguageTextDir(), c.textDir);
  EXPECT_EQ(d.Record().LanguageNumber, c.numberAfter);
  EXPECT_EQ(d.LanguageText(1), c.text1);
}

const std::vector<std::string> kOneTwoThree = {kTryLanguage1, kTryDefault, kNoRal};

// Each step down the chain adds one message. Number 3 has no file, so language 1 is used after one
// message; with EN.RAL gone too, ENGLISH.RAL is used after two; with no list and no ENGLISH.RAL,
// the built-in texts remain after three. Language 1 is not needed while the caller's own language
// works.
INSTANTIATE_TEST_SUITE_P(
    Language, LanguageChoiceTest,
    ::testing::Values(
        ChoiceCase{"CallersLanguage", 2, {}, {}, "Deutsch", "C:\\RA\\TXT_DE\\", 2, "J Ja"},
        ChoiceCase{"CallersLanguageWithoutLanguage1",
                   2,
                   {"EN.RAL"},
                   {},
                   "Deutsch",
                   "C:\\RA\\TXT_DE\\",
                   2,
                   "J Ja"},
        ChoiceCase{
            "ZeroMeansLanguage1AndStays1", 0, {}, {}, "English", "C:\\RA\\TXT_EN\\", 1, "Y Yep"},
        ChoiceCase{"CallersFileMissing",
                   3,
                   {},
                   {kTryLanguage1},
                   "English",
                   "C:\\RA\\TXT_EN\\",
                   3,
                   "Y Yep"},
        ChoiceCase{"BeyondTheLastRecord",
                   9,
                   {},
                   {kTryLanguage1},
                   "English",
                   "C:\\RA\\TXT_EN\\",
                   9,
                   "Y Yep"},
        // The last record read keeps its screen directory under the default name.
        ChoiceCase{"Language1FileMissing",
                   3,
                   {"EN.RAL"},
                   {kTryLanguage1, kTryDefault},
                   "Default",
                   "C:\\RA\\TXT_EN\\",
                   0,
                   "Y Fallback"},
        ChoiceCase{"NoLanguageList",
                   2,
                   {"LANGUAGE.RA"},
                   {kTryLanguage1, kTryDefault},
                   "Default",
                   "",
                   0,
                   "Y Fallback"},
        ChoiceCase{"NothingAtAll",
                   2,
                   {"LANGUAGE.RA", "ENGLISH.RAL"},
                   kOneTwoThree,
                   "Default",
                   "",
                   0,
                   "Y Yes"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param) {
      return std::string(param.param.name);
    });

TEST(LanguageFileTest, DefaultLanguageFileIsTrimmedAndABlankOneOpensNothing) {
  // The message quotes the option with its blanks, while the file is opened by the trimmed name. A
  // file that opens ends the chain after two messages; otherwise a third says that no language
  // file was found.
  const struct {
    const char* option;
    const char* tryLine;
    bool opens;
  } cases[] = {
      {"  OTHER.RAL ", "Unable to use language 1. Trying   OTHER.RAL ", true},
      {"   ", "Unable to use language 1. Trying    ", false},
      {"", "Unable to use language 1. Trying ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    SimPlatform sim;
    WriteBoardWithoutLanguages(TestBoard(), sim.os);
    sim.os.WriteFile("RA/OTHER.RAL", RalFile({{0, "Y Other"}}));
    BoardRig d(sim);
    d.Options.DefaultLanguageFile = c.option;
    d.Language.LoadLanguage();
    const auto& messages = sim.os.Diagnostics();
    ASSERT_EQ(messages.size(), c.opens ? 2u : 3u);
    EXPECT_EQ(messages[1], c.tryLine);
    EXPECT_EQ(d.LanguageText(1), c.opens ? "Y Other" : "Y Yes");
  }
}

TEST_F(LanguageTest, LanguageListOfTheStartDirectoryComesFirst) {
  board.startDir = "NODE2";
  files["NODE2/LANGUAGE.RA"] = LanguageList({LanguageEntry("Node", "C:\\RA\\EN.RAL")});
  files["RA/LANGUAGE.RA"] = LanguageList({LanguageEntry("System", "C:\\RA\\EN.RAL")});
  files["RA/EN.RAL"] = RalFile({{0, "Y Yep"}});
  board.exitInfo.LanguageNumber = 1;
  EXPECT_EQ(Loaded().Language.LanguageName(), "Node");
  // Both the file on disk and its entry in the map have to go: MakeDoor would write the entry
  // again, and it does not delete a file that merely left the map.
  std::filesystem::remove(sim.os.Root() + "/NODE2/LANGUAGE.RA");
  files.erase("NODE2/LANGUAGE.RA");
  EXPECT_EQ(Loaded().Language.LanguageName(), "System");
}

TEST_F(LanguageTest, FindLanguageReadsOneRecordAndClosesTheList) {
  WriteLanguages();
  // A partial record behind the last one does not count.
  files["RA/LANGUAGE.RA"] += std::string(100, 'x');
  BoardRig& d = MakeDoor();
  EXPECT_TRUE(d.Language.FindLanguage(2));
  EXPECT_EQ(d.Language.LanguageRecord().LanguageName.view(), "Deutsch");
  EXPECT_EQ(d.Language.LanguageRecord().LanguageFile.view(), "C:\\RA\\DE.RAL");
  EXPECT_EQ(d.Language.LanguageTextDir(), "C:\\RA\\TXT_DE\\");
  // Found is not loaded: the texts are still the defaults.
  EXPECT_EQ(d.LanguageText(1), "Y Yes");
  EXPECT_FALSE(HeldByTheDoor("C:\\RA\\LANGUAGE.RA"));
  EXPECT_FALSE(HeldByTheDoor("C:\\RA\\DE.RAL"));

  // The record is read before its file is checked, so a failed search still leaves "Missing" as
  // the current name. Numbers 4 and 0 have no record and leave the last one in place.
  EXPECT_FALSE(d.Language.FindLanguage(3));  // its file is missing
  EXPECT_EQ(d.Language.LanguageName(), "Missing");
  EXPECT_FALSE(d.Language.FindLanguage(4));
  EXPECT_FALSE(d.Language.FindLanguage(0));
  EXPECT_EQ(d.Language.LanguageName(), "Missing");
  EXPECT_FALSE(HeldByTheDoor("C:\\RA\\LANGUAGE.RA"));
}

TEST_F(LanguageTest, ALanguageListThatCannotBeOpenedMakesTheLanguageUnusable) {
  WriteLanguages();
  files["RA/ENGLISH.RAL"] = RalFile({{0, "Y Fallback"}});
  board.exitInfo.LanguageNumber = 2;
  BoardRig& d = MakeDoor();
  // The search is case-sensitive and relies on the door's spelling, Language.Ra. Returning 0 lets
  // other operations through, so only the list fails, and the door falls back just as if the list
  // were absent.
  sim.os.beforeFileOperation = [](std::string_view path) {
    return path.find("Language.Ra") != std::string_view::npos ? kDosAccessDenied : 0;
  };
  d.Language.LoadLanguage();
  EXPECT_EQ(sim.os.Diagnostics(), (std::vector<std::string>{kTryLanguage1, kTryDefault}));
  EXPECT_EQ(d.LanguageText(1), "Y Fallback");
}

TEST_F(LanguageTest, TextsOfAThreeTextFileAndTheDefaultsAroundThem) {
  BoardRig& d = LoadedWith(RalFile({{0, "Eins"}, {0, "Zwei"}, {0, "Drei, bis zum Ende\0\0"}}));
  EXPECT_EQ(d.Language.LanguageTextCount(), 3);
  EXPECT_EQ(d.LanguageText(1), "Eins");
  EXPECT_EQ(d.LanguageText(2), "Zwei");
  EXPECT_EQ(d.LanguageText(3), "Drei, bis zum Ende");
  // Beyond the file's three texts the built-in ones answer: 65 has one, 4 has none.
  EXPECT_EQ(d.LanguageText(4), "");
  EXPECT_EQ(d.LanguageText(0), "");
  EXPECT_EQ(d.LanguageText(65), "WARNING -- Time remaining:");
}

TEST_F(LanguageTest, ColourCodesPaddingAndTheKeyMarker) {
  // A colour byte other than 0 becomes a prefix such as `A14:. If the text holds a 0xFF, the part
  // up to the first space is the keys and stays uncoloured: "JN Weiter?" in colour 11 gives "JN
  // `A11:Weiter?". Without a space, as in "JN", the prefix goes in front. Zeros and 0xFF at the
  // end are stripped, blanks are not. The literal is split after \xFF because a following C would
  // be read as part of the hex escape.
  const struct {
    RalEntry stored;
    const char* coloursOn;
    const char* coloursOff;
  } cases[] = {
      // Text 1 and 2 have defaults: a text of its colour byte or its padding alone falls back.
      {{14, ""}, "Y Yes", "Y Yes"},
      {{0, std::string("\xFF\0\xFF", 3)}, "N No", "N No"},
      {{14, "Hallo"}, "`A14:Hallo", "Hallo"},
      {{0, "Hallo"}, "Hallo", "Hallo"},
      {{11, "JN Weiter?\xFF"}, "JN `A11:Weiter?", "JN Weiter?"},
      {{11, "JN\xFF"}, "`A11:JN", "JN"},
      {{0, std::string("Ende \0\0\xFF\0", 9)}, "Ende ", "Ende "},
      {{9,
        "A B\xFF"
        "C D"},
       "A `A9:B\xFF"
       "C D",
       "A B\xFF"
       "C D"},
      {{200, " x"}, "`A200: x", " x"},
  };
  std::vector<RalEntry> texts;
  for (const auto& c : cases) texts.push_back(c.stored);
  BoardRig& d = LoadedWith(RalFile(texts));
  for (std::uint16_t n = 1; n <= std::size(cases); ++n) {
    SCOPED_TRACE(n);
    // The option is looked at on each call, so switching it needs no reload.
    d.Options.LanguageColoursOn = true;
    EXPECT_EQ(d.LanguageText(n), cases[n - 1].coloursOn);
    d.Options.LanguageColoursOn = false;
    EXPECT_EQ(d.LanguageText(n), cases[n - 1].coloursOff);
  }
}

TEST_F(LanguageTest, AtMost255CharactersAreReadAndTheColouredTextIsCut) {
  BoardRig& d = LoadedWith(RalFile({{0, std::string(300, 'x')},
                                    {12, std::string(254, 'y')},
                                    // The marker lies beyond the characters that are read.
                                    {7, "K " + std::string(253, 'z') + "\xFF"}}));
  EXPECT_EQ(d.LanguageText(1), std::string(255, 'x'));
  // The prefix takes 5 of the 255 characters, so 250 of the 254 stored remain.
  EXPECT_EQ(d.LanguageText(2), "`A12:" + std::string(250, 'y'));
  // "K " and 253 letters fill the 255 characters read, so the marker is the 256th and the keys are
  // not split off. The prefix of 4 and "K " then leave room for 249 letters.
  EXPECT_EQ(d.LanguageText(3), "`A7:K " + std::string(249, 'z'));
}

TEST_F(LanguageTest, IndexEntriesLoseOneByteInEvery256) {
  // Entry 300 starts text 1 at 299, entry 600 text 2 at 598.
  std::string body(299 - 6, '-');
  // The colour byte. An entry e means offset e - e / 256, so 300 loses 1 and 600 loses 2. The 6
  // taken off is the header: a two-byte count and two two-byte entries.
  body += '\0';
  body += "first";
  body.resize(598 - 6, '\0');
  body += '\0';
  body += "second";
  BoardRig& d = LoadedWith(RawRal(2, {300, 600}, body));
  EXPECT_EQ(d.LanguageText(1), "first");
  EXPECT_EQ(d.LanguageText(2), "second");
}

TEST(LanguageFileTest, DamagedIndexGivesTheDefaultsAndNeverReadsPastTheEnd) {
  using namespace std::string_literals;
  // A text runs from its own offset to the next one, the last to the end of the file. With {6,
  // 5000} the first text would end outside the 16-byte file and the second start there, so both
  // fall back. With {11, 6} the first has a negative length, while the second takes everything
  // from 6 on, including the zero in the middle. With {6, 6} no byte is left for the colour.
  const struct {
    const char* name;
    std::string ral;
    std::string text1;
    std::string text2;
  } cases[] = {
      {"next text outside the file", RawRal(2, {6, 5000}, "\0Eins\0Zwei"s), "Y Yes", "N No"},
      {"last text starts at the end", RawRal(2, {6, 12}, "\0Eins\0"s), "Eins", "N No"},
      {"backwards", RawRal(2, {11, 6}, "\0Zwei\0Eins"s), "Y Yes", "Zwei\0Eins"s},
      {"no room for the colour", RawRal(2, {6, 6}, "\0Zwei"s), "Y Yes", "Zwei"},
      {"index cut short", RawRal(3, {6}, ""), "Y Yes", "N No"},
      {"count alone", RawRal(2, {}, ""), "Y Yes", "N No"},
      {"empty file", "", "Y Yes", "N No"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimPlatform sim;
    WriteBoardWithoutLanguages(TestBoard(), sim.os);
    sim.os.WriteFile("RA/LANGUAGE.RA", LanguageList({LanguageEntry("T", "C:\\RA\\T.RAL")}));
    sim.os.WriteFile("RA/T.RAL", c.ral);
    BoardRig d(sim);
    d.Record().LanguageNumber = 1;
    d.Language.LoadLanguage();
    // A damaged file still counts as loaded: no message appears and no other language is tried;
    // each unusable text falls back by itself.
    EXPECT_TRUE(sim.os.Diagnostics().empty());
    EXPECT_EQ(d.LanguageText(1).str(), c.text1);
    EXPECT_EQ(d.LanguageText(2).str(), c.text2);
  }
}

TEST_F(LanguageTest, AFailingReadGivesAnEmptyTextAndTheFileStaysOpen) {
  const std::string ral = RalFile({{0, "Eins"}, {0, "Zwei"}});
  BoardRig& d = LoadedWith(ral);
  // The file shrinks behind the door's back, so a read comes up short.
  std::filesystem::resize_file(sim.os.Root() + "/RA/TEST.RAL", 3);
  // A failed read gives an empty text, not the built-in "Y Yes". The count stays 2 because the
  // index was read at load time, and texts are fetched anew on each call, so they return with the
  // file's contents.
  EXPECT_EQ(d.LanguageText(1), "");
  EXPECT_EQ(d.LanguageText(2), "");
  EXPECT_EQ(d.Language.LanguageTextCount(), 2);
  sim.os.WriteFile("RA/TEST.RAL", ral);
  EXPECT_EQ(d.LanguageText(1), "Eins");
  EXPECT_EQ(d.LanguageText(2), "Zwei");
}

TEST_F(LanguageTest, TheFileStaysOpenUntilCloseLanguage) {
  BoardRig& d = LoadedWith(RalFile({{0, "Eins"}}));
  EXPECT_TRUE(HeldByTheDoor("C:\\RA\\TEST.RAL"));
  EXPECT_FALSE(HeldByTheDoor("C:\\RA\\LANGUAGE.RA"));
  d.Language.CloseLanguage();
  EXPECT_FALSE(HeldByTheDoor("C:\\RA\\TEST.RAL"));
  EXPECT_EQ(d.Language.LanguageTextCount(), 0);
  EXPECT_EQ(d.LanguageText(1), "Y Yes");
  // A second close is harmless.
  d.Language.CloseLanguage();
  EXPECT_EQ(d.Language.LanguageTextCount(), 0);
}

TEST(LanguageDefaultsTest, EightySevenTextsWithTheirExactSpacing) {
  EXPECT_EQ(DefaultLanguageTextCount(), 87u);
  // Blanks at the end and inside a text are part of it, as in "ON " and the column heads of 169.
  // The last four numbers have no built-in text and must give an empty one.
  const std::pair<std::uint16_t, std::string_view> samples[] = {
      {68, "YN= Continue? [Yes/no/=]"},
      {98, "Choose a user (enter the line number): "},
      {117, "ON "},
      {169, "Name                         Line   BaudRate   Status     Location"},
      {274, "Delete ending   at line #"},
      {307, "To      :"},
      {322, "From    :"},
      {395, "Dec"},
      {480, "DD-Mmm-YY"},
      {653, "Female"},
      {72, ""},
      {73, ""},
      {473, ""},
      {654, ""},
  };
  for (const auto& [n, text] : samples) EXPECT_EQ(DefaultLanguageText(n), text) << n;
}

}  // namespace
}  // namespace nimb::test
