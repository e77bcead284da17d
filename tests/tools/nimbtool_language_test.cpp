// mkboard's language file: a board made by nimbtool carries the door's texts, compiled from the
// sample listing of the sources or from a listing the user names, and the door reads them.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "board/language_numbers.h"
#include "harness/board_rig.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"
#include "nimbtool/cli.h"
#include "nimbtool/errors.h"
#include "nimbtool/file_io.h"
#include "nimbtool/language_file.h"
#include "nimbtool/ral.h"
#include "nimbtool_test_support.h"

namespace nimbtool::test {
namespace {

namespace fs = std::filesystem;

// An empty part is found in every text, so a table row whose expected error is "" passes this
// check whatever the run printed.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A board whose system directory is C:\RA\, where the simulated door finds it.
constexpr const char* kBoardOnDriveC = R"({"config": {"SystemPath": "C:\\RA\\"}})";

// The board is a subdirectory of the scratch directory, so a test can delete it and keep the
// listings it wrote next to it.
class MkboardLanguageTest : public ScratchDir {
 protected:
  fs::path Board() const { return dir_ / "board"; }
};

TEST_F(MkboardLanguageTest, TheDoorReadsTheSampleTextsFromTheBoardsLanguageFile) {
  // With "--from -" the description is the second argument of Nimbtool, handed over as standard
  // input.
  const ToolRun made = Nimbtool({"mkboard", Board().string(), "--from", "-"}, kBoardOnDriveC);
  ASSERT_EQ(made.code, 0) << made.err;

  // The board's own LANGUAGE.RA and ENGLISH.RAL, read by the door at start-up.
  nimb::test::SimPlatform sim;
  nimb::test::TestBoard().WriteTo(sim.os);
  for (const char* name : {"LANGUAGE.RA", "ENGLISH.RAL"}) {
    sim.os.WriteFile(std::string("RA/") + name, AsText(ReadFileBytes(Board() / name)));
  }
  nimb::test::BoardRig door(sim);
  // The number has to be set before LoadLanguage, and the texts have to be loaded before
  // TakeStartTexts fills the shell notices checked below.
  door.Record().LanguageNumber = 1;
  door.Language.LoadLanguage();
  door.Language.TakeStartTexts();
  EXPECT_TRUE(sim.os.Diagnostics().empty());
  EXPECT_EQ(door.Language.LanguageName(), "English");

  // Every text of the sample listing, and the shell notices, which have no built-in words.
  const RalListing sample =
      ParseRalListing(ReadFileText(DefaultLanguageListing()), DefaultLanguageListing().string());
  // Shows that the listing was really parsed; with an empty one the loop below would check nothing
  // and still pass.
  ASSERT_TRUE(sample.texts.contains(nimb::kTextShellLeave));
  for (const auto& [number, text] : sample.texts) {
    EXPECT_EQ(door.Language.StoredText(number).text, text.cp437) << number;
  }
  // The notice is searched for the listing's words, not compared with them, so it may hold more
  // than the stored text.
  EXPECT_NE(door.Language.ShellLeaveText.view().find(sample.texts.at(nimb::kTextShellLeave).cp437),
            std::string_view::npos)
      << door.Language.ShellLeaveText.view();
  EXPECT_NE(
      door.Language.ShellReturnText.view().find(sample.texts.at(nimb::kTextShellReturn).cp437),
      std::string_view::npos)
      << door.Language.ShellReturnText.view();
}

TEST_F(MkboardLanguageTest, ANamedListingGivesTheTexts) {
  // Text 72 is the one looked up below as kTextShellLeave.
  WriteText(dir_ / "de.txt", "72 0 \"Weg\"\n");
  const ToolRun made =
      Nimbtool({"mkboard", Board().string(), "--language", (dir_ / "de.txt").string()});
  ASSERT_EQ(made.code, 0) << made.err;
  const RalContents english = ReadRal(ReadFileBytes(Board() / "ENGLISH.RAL"));
  EXPECT_TRUE(english.notes.empty());
  // Exactly one text means that a named listing takes the place of the sample listing and is not
  // laid over it: the sample's other texts must not show up here.
  ASSERT_EQ(english.listing.texts.size(), 1u);
  EXPECT_EQ(english.listing.texts.at(nimb::kTextShellLeave).cp437, "Weg");
}

TEST_F(MkboardLanguageTest, WhenTheBoardGetsALanguageFileAndWhatGoesWrong) {
  WriteText(dir_ / "bad.txt", "x\n");
  const std::string missing = (dir_ / "none.txt").string();
  const std::string bad = (dir_ / "bad.txt").string();
  // Each row gives the extra arguments, the description, the exit code, whether ENGLISH.RAL is
  // there afterwards and a part of the error output. With "languages" null no listing is read, so
  // even a missing one gives code 0. When the description and the listing are both bad, the
  // description's fault is the one reported.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string description;
    int code;
    bool hasLanguageFile;
    std::string err;
  } cases[] = {
      {"DefaultListing", {}, "{}", 0, true, ""},
      {"GivenLanguagesKeepTheFallbackFile",
       {},
       R"({"languages": [{"LanguageFile": "C:\\DE.RAL"}]})",
       0,
       true,
       ""},
      {"NoLanguageFilesNeedNoListing",
       {"--language", missing},
       R"({"languages": null})",
       0,
       false,
       ""},
      {"MissingListing", {"--language", missing}, "{}", 1, false, "cannot read " + missing},
      {"FaultyListingNamesItsLine", {"--language", bad}, "{}", 1, false, bad + ":1: "},
      {"DescriptionFaultComesFirst",
       {"--language", missing},
       R"({"config": {"Nope": 1}})",
       1,
       false,
       "stdin: config.Nope"},
  };
  for (const auto& c : cases) {
    // Without this, the ENGLISH.RAL made by an earlier row would still be there and the rows
    // expecting none would fail.
    fs::remove_all(Board());
    std::vector<std::string> args = {"mkboard", Board().string(), "--from", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Nimbtool(args, c.description);
    EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
    EXPECT_EQ(fs::exists(Board() / "ENGLISH.RAL"), c.hasLanguageFile) << c.name;
    EXPECT_TRUE(Contains(run.err, c.err)) << c.name << ": " << run.err;
    // A listing's fault is not put down to the description.
    if (c.code != 0 && c.err.starts_with(dir_.string())) {
      EXPECT_FALSE(Contains(run.err, "stdin:")) << c.name << ": " << run.err;
    }
  }
}

TEST(MkboardLanguageFileTest, AMissingDefaultListingSaysHowToNameAnother) {
  try {
    LanguageFileFrom("/nonexistent/share/ENGLISH.TXT", true);
    // Reached only if nothing was thrown. An exception of another type is not caught here and
    // fails the test through the framework.
    ADD_FAILURE() << "a missing listing was read";
  } catch (const FileError& e) {
    EXPECT_TRUE(Contains(e.what(), "cannot read /nonexistent/share/ENGLISH.TXT")) << e.what();
    EXPECT_TRUE(Contains(e.what(), "--language LISTING")) << e.what();
  }
}

TEST(MkboardLanguageFileTest, HelpNamesEveryFileWrittenAndTheDefaultListing) {
  const ToolRun help = Nimbtool({"mkboard", "--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* file : {"CONFIG.RA", "MODEM.RA", "EXITINFO.BBS", "DORINFO1.DEF", "USERON.BBS",
                           "LIMITS.RA", "LANGUAGE.RA", "ENGLISH.RAL", "PAGESTAT.RA"}) {
    EXPECT_TRUE(Contains(help.out, file)) << file;
  }
  EXPECT_TRUE(Contains(help.out, DefaultLanguageListing().string())) << help.out;
  // The path shown in the help must also exist on the machine running the test, since mkboard
  // reads it when no --language is given.
  EXPECT_TRUE(fs::exists(DefaultLanguageListing())) << DefaultLanguageListing();
}

}  // namespace
}  // namespace nimbtool::test
