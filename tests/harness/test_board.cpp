/*
 * Fills a set of board records with defaults, then turns them into files under the simulated root.
 * A test constructs the board, changes the fields it cares about and then writes it, because the
 * files are made from the fields as they stand at that moment. Writing also sets the program path,
 * the RA variable and the start directory on the simulated system.
 */
#include "harness/test_board.h"

#include <filesystem>

namespace nimb::test {

TestBoard::TestBoard() {
  config.Version = 0x0200;
  config.SystemPath = "C:\\RA\\";
  config.LogFileName = "C:\\RA\\RA.LOG";
  for (int day = 0; day < 7; ++day) {
    config.PagingStart[day] = "00:00";
    config.PagingEnd[day] = "23:59";
  }
  exitInfo.BaudRate = 0;
  exitInfo.UserName = "John Doe";
  exitInfo.Handle = "Johnny";
  exitInfo.Location = "Springfield";
  exitInfo.TimeLeftMinutes = 60;
  exitInfo.SecurityLevel = 100;
  exitInfo.Attribute1 = 0x08;
  exitInfo.DateFormat = 1;
  exitInfo.LanguageNumber = 1;
  exitInfo.TimeOfCreation = "10:00";
  userOn.push_back(UserOnEntry("Somebody Else", 1));
  userOn.push_back(UserOnEntry("John Doe", 3));
}

UserOnRecord TestBoard::UserOnEntry(std::string_view name, std::uint8_t node) {
  UserOnRecord entry{};
  entry.OnName = name;
  entry.OnLine = node;
  return entry;
}

void TestBoard::WriteTo(SimOs& os) const {
  std::filesystem::create_directories(os.Root() + "/" + startDir);
  std::filesystem::create_directories(os.Root() + "/DOOR");
  std::filesystem::create_directories(os.Root() + "/RA");
  if (writeConfig) os.WriteFile("RA/CONFIG.RA", Bytes(config));
  if (writeModem) os.WriteFile("RA/MODEM.RA", Bytes(modem));
  // With MultiLine set and startDir "NODE2" the drop files land in NODE2; without MultiLine they
  // go to RA, whatever startDir says.
  const std::string dropDir = config.MultiLine ? startDir : "RA";
  if (writeExitInfo) os.WriteFile(dropDir + "/EXITINFO.BBS", Bytes(exitInfo) + exitInfoTail);
  if (dorInfo) os.WriteFile(dropDir + "/DORINFO1.DEF", *dorInfo);
  std::string entries;
  for (const auto& entry : userOn) entries += Bytes(entry);
  // Written without a condition: clearing userOn writes empty contents instead of leaving the file
  // out.
  os.WriteFile("RA/USERON.BBS", entries);
  if (dieZombCfg) os.WriteFile("DOOR/DIE_ZOMB.CFG", *dieZombCfg);
  if (writeLanguage) {
    LanguageRecord language{};
    language.LanguageName = "English";
    language.LanguageFile = "C:\\RA\\ENGLISH.RAL";
    os.WriteFile("RA/LANGUAGE.RA", Bytes(language));
    os.WriteFile("RA/ENGLISH.RAL", languageFile);
  }
  os.SetProgramPath("C:\\DOOR\\ZOMBREL");
  os.SetEnv("RA", "C:\\RA");
  os.SetHostDir(os.Root() + "/" + startDir);
}

}  // namespace nimb::test
