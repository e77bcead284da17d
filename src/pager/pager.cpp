/*
 * Runs the door from the check of its files to its end. PagerMain fills State step by step:
 * settings and no-page list, then the reason, then a page mode that CheckNoPageList and DecidePage
 * may each replace. The page objects get State by reference through PageParts, so they work with
 * what these steps left there. The steps depend on their order: the files are checked before they
 * are read, and the reason is in the exit record before a page can start.
 */
#include "pager/pager.h"

#include "door/door.h"
#include "pager/pager_screens.h"
#include "support/text.h"

namespace zombrel {

using namespace nimb;

// The hex escapes and runs of blanks make these texts easy to alter unseen; an edit that changes a
// length stops the build here.
static_assert(kStatusBanner1.size() == 80);
static_assert(kStatusBanner2.size() == 71);

namespace {

constexpr StatusPage kHelpStatusPage = 9;

}  // namespace

// Members are built in the order of their declaration: State exists before the parts that refer to
// it, and emergency_ before normal_, which is given it.
Pager::Pager(nimb::Door& door)
    : door_(door),
      files_(door),
      chat_(door),
      animation_(door, State),
      signOff_(door, State.Config),
      hook_(door),
      emergency_({door, State, files_, animation_, signOff_, chat_, hook_}),
      normal_({door, State, files_, animation_, signOff_, chat_, hook_}, emergency_) {}

bool Pager::FileExists(std::string_view path) {
  return static_cast<bool>(door_.platform.os.Open(path, FileAccess::Read, ShareMode::Compatibility,
                                                  Disposition::OpenExisting));
}

void Pager::CreateWhenMissing(std::string_view path) {
  if (FileExists(path)) return;
  // The result is dropped here; a file that could not be made is reported when ReadNoPageList or
  // WritePagerLog opens it through OpenOrFail.
  door_.platform.os.Open(path, FileAccess::Write, ShareMode::Compatibility,
                         Disposition::CreateOrAppend);
}

void Pager::CheckOwnFiles() {
  if (!FileExists(files_.ConfigPath().view())) {
    door_.Out.WriteLine("");
    // Keeps the background in the high four bits and sets the foreground to 12: 0x1F becomes 0x1C.
    door_.Console.TextAttr = static_cast<std::uint8_t>((door_.Console.TextAttr & 0xF0) | 12);
    door_.Out.WriteLine("Error! " + nimb::VisibleControls(files_.ConfigPath().view()) +
                        " not found!..  ");
    door_.Notes.Explain(MissingConfigAdvice(door_.platform.os, door_.Bbs));
    FailStart();
  }
  CreateWhenMissing(files_.PagerLogPath().view());
  // ReadNoPageList opens the list with OpenExisting, so it has to exist by then; an empty list
  // matches nobody.
  CreateWhenMissing(files_.NoPagePath().view());
}

void Pager::WriteRunHeader() {
  const ExitInfoRecord& record = door_.Record();
  const ShortStr date = door_.FormatDate(door_.TodayText().view(), 0);
  const ShortStr when = date + door_.TimeText(true);
  const ShortStr who = record.UserName.get() + " (" + record.Handle.view() + " )";
  files_.WritePagerLog({"---", when.view(), who.view()});
}

void Pager::StartFramework() {
  State.ScrollLockQuiet = (door_.platform.keyboard.ShiftFlags() & kScrollLock) != 0;
  door_.DetectMultitasker();
  door_.DoorStart();
  door_.Options.StatusHelpLine1 = kStatusBanner1;
  door_.Options.StatusHelpLine2 = kStatusBanner2;
  // Drawn again even when the record already holds page 9, as after every earlier run: the
  // start-up drew it with the framework's help lines.
  door_.Status.SetStatusLine(kHelpStatusPage, StatusRedraw::Forced);
  door_.WriteDoorLog(kLogBanner);
  door_.State.HotkeysEnabled = true;
}

void Pager::PagerMain() {
  State.InNoPage = false;
  CheckOwnFiles();
  StartFramework();
  WriteRunHeader();
  // The run header is already in ZOMB.LOG, so a run that fails on a malformed setting has still
  // left its entry.
  State.Config = files_.ReadPagerConfig();
  State.NoPage = files_.ReadNoPageList();
  State.PageMode = State.Config.PageMode;
  door_.Screen.ClearScreen();
  ShowPagerScreen(door_, kMainScreen);
  ReadReason();
  // Has to come before RecordReason, which would set WantsChat and log a reason that was not
  // given.
  if (State.Reason.empty()) signOff_.SignOff();  // the caller changed their mind
  RecordReason();
  CheckNoPageList();
  try {
    DecideAndPage();
  } catch (...) {
    // Whatever ends the door in the middle of a page ends the page for the sysop elsewhere too.
    hook_.DoorEnds();
    throw;
  }
}

void Pager::DecideAndPage() {
  const PageDecision decision = DecidePage(door_.Board.SysopAvailable(), State.PageMode,
                                           State.InNoPage, State.Config.EmergencyEnabled);
  // Stored before either path starts, because neither gets the mode as an argument.
  State.PageMode = decision.pageMode;
  if (decision.path == PagePath::NormalPage) normal_.RunNormalPage();
  NotNow(decision.offerEmergency);
}

void Pager::ReadReason() {
  const PagerConfig& config = State.Config;
  door_.Screen.SetForeground(Low8(config.ReasonColour));
  door_.Screen.MoveCursor(Low8(config.ReasonColumn), Low8(config.ReasonRow));
  CharSet printable;
  // The counter is an int because an 8-bit one could not reach 256 and the loop would not end.
  // Codes from 128 up are let in for the CP437 letters.
  for (int c = 32; c < 256; ++c) printable.set(static_cast<std::size_t>(c));
  CharSet enter;
  enter.set(ExitCode(EditResult::Enter));
  const std::uint8_t length = State.FieldLength();
  // The text's capacity and the editor's limit are the same length, so what fits the field fits
  // the string.
  State.Reason = ShortStr::WithCapacity(length);
  door_.platform.console.SetActivity("waiting for a reason");
  door_.Editor.EditLine(State.Reason, length, printable, enter, config.InputFillChar);
  door_.Out.WriteLine("");
}

void Pager::RecordReason() {
  files_.WritePagerLog(("REASON ENTERED FOR CHAT: " + State.Reason).view());
  door_.WriteDoorLog(("rEASON eNTERED fOR cHAT: " + State.Reason).view());
  door_.Record().WantsChat = 1;
  door_.Record().PageReason = State.Reason.view();
}

void Pager::CheckNoPageList() {
  if (!InNoPageList(State.NoPage, door_.Record().UserName.view(), door_.Record().Handle.view())) {
    return;
  }
  // Replaces the mode in State alone; State.Config keeps what the file said.
  State.PageMode = 'Y';
  State.InNoPage = true;
}

void Pager::NotNow(bool offerEmergency) {
  // ReadReason left the cursor and the colour where the settings put them, so both are set again
  // before the screen is shown.
  door_.Screen.MoveCursor(1, 1);
  door_.Screen.SetForeground(15);
  ShowPagerScreen(door_, kNotNowScreen);
  files_.WritePagerLog("uSER pAGED oUTSIDE oF pAGING hOURS");
  if (offerEmergency) emergency_.EmergencyOffer();
  signOff_.PressEnterWave();
}

}  // namespace zombrel
