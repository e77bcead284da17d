#include "pager/pager.h"

#include "door/door.h"
#include "support/text.h"

namespace zombrel {

using namespace nimb;

static_assert(kStatusBanner1.size() == 80);
static_assert(kStatusBanner2.size() == 71);

bool Pager::FileExists(std::string_view path) {
  return static_cast<bool>(door_.platform.os.Open(path, FileAccess::Read, ShareMode::Compatibility,
                                                  Disposition::OpenExisting));
}

void Pager::CreateWhenMissing(std::string_view path) {
  if (FileExists(path)) return;
  door_.platform.os.Open(path, FileAccess::Write, ShareMode::Compatibility,
                         Disposition::CreateOrAppend);
}

void Pager::CheckOwnFiles() {
  if (!FileExists(files_.ConfigPath().view())) {
    door_.Out.WriteLine("");
    door_.Console.TextAttr = static_cast<std::uint8_t>((door_.Console.TextAttr & 0xF0) | 12);
    door_.Out.WriteLine(("Error! " + files_.ConfigPath() + " not found!..  ").view());
    door_.Exit(0);
  }
  CreateWhenMissing(files_.PagerLogPath().view());
  CreateWhenMissing(files_.NoPagePath().view());
}

void Pager::WriteRunHeader() {
  const ExitInfoRecord& record = door_.Record();
  const ShortStr date = door_.FormatDate(door_.TodayText().view(), 0);
  const ShortStr when = date + door_.TimeText(true);
  const ShortStr who = record.UserName.get() + " (" + record.Handle.view() + " )";
  files_.WritePagerLog({"---", when.view(), who.view()});
}

void Pager::PagerMain() {
  InNoPage = false;
  CheckOwnFiles();
  ScrollLockQuiet = (door_.platform.keyboard.ShiftFlags() & kScrollLock) != 0;
  door_.DetectMultitasker();
  door_.DoorStart();
  door_.Options.StatusHelpLine1 = kStatusBanner1;
  door_.Options.StatusHelpLine2 = kStatusBanner2;
  door_.Status.SetStatusLine(9);
  door_.WriteDoorLog(kLogBanner);
  door_.HotkeysEnabled = true;
  WriteRunHeader();
  Config = files_.ReadPagerConfig();
  NoPage = files_.ReadNoPageList();
  PageMode = Config.PageMode;
  door_.Exit(0);
}

}  // namespace zombrel
