// The caller's language at the door's start and end: the start loads the record's language (the
// record the board gets back says which), goes on without any with its messages, and the
// shut-down closes the file. These run a whole door: what they check is its start-up and
// shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "harness/ral_fixture.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"

namespace nimb::test {
namespace {

class LanguageAtStartTest : public ::testing::Test {
 protected:
  bool HeldByTheDoor(const std::string& dosPath) {
    return !sim.os.Open(dosPath, FileAccess::ReadWrite, ShareMode::DenyAll,
                        Disposition::OpenExisting);
  }

  SimPlatform sim;
  TestBoard board;
  std::map<std::string, std::string> files;
  std::unique_ptr<Door> door;
};

TEST_F(LanguageAtStartTest, StartUpLoadsTheCallersLanguageAndTheShutDownClosesIt) {
  std::vector<RalEntry> texts(71);
  texts[68] = {0, "Der Sysop bittet zum Chat:"};
  texts[70] = {0, "Chat beendet"};
  files["RA/LANGUAGE.RA"] = LanguageList({LanguageEntry("Deutsch", "C:\\RA\\DE.RAL")});
  files["RA/DE.RAL"] = RalFile(texts);
  board.exitInfo.LanguageNumber = 0;
  WriteBoardWithoutLanguages(board, sim.os);
  for (const auto& [path, bytes] : files) sim.os.WriteFile(path, bytes);
  door = std::make_unique<Door>(sim.platform);
  bool held = false;
  door->Run([&] {
    door->DoorStart();
    held = HeldByTheDoor("C:\\RA\\DE.RAL");
  });
  EXPECT_TRUE(sim.os.Diagnostics().empty());
  EXPECT_EQ(door->Language.ChatStartText, "Der Sysop bittet zum Chat:");
  EXPECT_EQ(door->Language.ChatEndText, "Chat beendet");
  EXPECT_TRUE(held);
  EXPECT_EQ(door->Language.LanguageTextCount(), 0);
  EXPECT_FALSE(HeldByTheDoor("C:\\RA\\DE.RAL"));
  EXPECT_EQ(FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS")).LanguageNumber, 1);
}

TEST_F(LanguageAtStartTest, StartUpWithoutAnyLanguageShowsTheMessagesAndGoesOn) {
  board.exitInfo.LanguageNumber = 4;
  WriteBoardWithoutLanguages(board, sim.os);
  door = std::make_unique<Door>(sim.platform);
  bool started = false;
  door->Run([&] {
    door->DoorStart();
    started = true;
  });
  EXPECT_TRUE(started);
  EXPECT_EQ(sim.os.Diagnostics(), (std::vector<std::string>{kTryLanguage1, kTryDefault, kNoRal}));
  EXPECT_EQ(door->Language.ChatStartText, "Sysop breaking in for a chat:");
  EXPECT_EQ(FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS")).LanguageNumber, 0);
}

}  // namespace
}  // namespace nimb::test
