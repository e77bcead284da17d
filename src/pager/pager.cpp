#include "pager/pager.h"

#include <algorithm>

#include "door/door.h"
#include "support/text.h"

namespace zombrel {

using namespace nimb;

static_assert(kStatusBanner1.size() == 80);
static_assert(kStatusBanner2.size() == 71);

namespace {

constexpr StatusPage kHelpStatusPage = 9;

}  // namespace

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
  // Drawn again even when the record already holds page 9, as after every earlier run: the
  // start-up drew it with the framework's help lines.
  door_.Status.SetStatusLine(kHelpStatusPage, StatusRedraw::Forced);
  door_.WriteDoorLog(kLogBanner);
  door_.State.HotkeysEnabled = true;
  WriteRunHeader();
  Config = files_.ReadPagerConfig();
  NoPage = files_.ReadNoPageList();
  PageMode = Config.PageMode;
  door_.Screen.ClearScreen();
  ShowScreen("ANSIS\\ZOMBAIN.ANS");
  ReadReason();
  if (Reason.empty()) door_.Exit(0);  // no page: the caller changed their mind
  RecordReason();
  if (InNoPageList(NoPage, door_.Record().UserName.view(), door_.Record().Handle.view())) {
    PageMode = 'Y';
    InNoPage = true;
  }
  const PageDecision decision =
      DecidePage(door_.Board.SysopAvailable(), PageMode, InNoPage, Config.EmergencyEnabled);
  PageMode = decision.pageMode;
  if (decision.path == PagePath::NotNow) NotNow();
  door_.Exit(0);
}

void Pager::ShowScreen(std::string_view name) {
  door_.Display.DisplayFile((door_.Bbs.DoorDir + name).view(), "", 0);
}

void Pager::ReadReason() {
  door_.Screen.SetForeground(static_cast<std::uint8_t>(Config.ReasonColour & 0xFF));
  door_.Screen.MoveCursor(static_cast<std::uint8_t>(Config.ReasonColumn & 0xFF),
                          static_cast<std::uint8_t>(Config.ReasonRow & 0xFF));
  CharSet printable;
  for (int c = 32; c < 256; ++c) printable.set(static_cast<std::size_t>(c));
  CharSet enter;
  enter.set(ExitCode(EditResult::Enter));
  // The field never runs past 255 characters, whatever the configuration says.
  const auto length = static_cast<std::uint8_t>(std::clamp<int>(Config.InputLength, 1, 255));
  Reason = ShortStr::WithCapacity(length);
  door_.Editor.EditLine(Reason, length, printable, enter, Config.InputFillChar);
  door_.Out.WriteLine("");
}

void Pager::RecordReason() {
  files_.WritePagerLog(("REASON ENTERED FOR CHAT: " + Reason).view());
  door_.WriteDoorLog(("rEASON eNTERED fOR cHAT: " + Reason).view());
  door_.Record().WantsChat = 1;
  door_.Record().PageReason = Reason.view();
}

void Pager::NotNow() {
  door_.Screen.MoveCursor(1, 1);
  door_.Screen.SetForeground(15);
  ShowScreen("ANSIS\\NOTNOW.ANS");
  files_.WritePagerLog("uSER pAGED oUTSIDE oF pAGING hOURS");
}

}  // namespace zombrel
