// DoorStart: board detection, the board's configuration, the caller's record and drop files.
#include <cstring>

#include "console/default_notices.h"
#include "door/door.h"
#include "support/dos_path.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::uint16_t kFirstSupportedVersion = 0x0200;

// CONFIG.RA bytes that stand where the file is shorter than the image.
constexpr std::pair<std::size_t, std::uint8_t> kConfigPresets[] = {
    {1522, 7}, {1525, 7}, {1527, 15}, {1528, 7}, {1543, 15}, {2586, 15}, {2953, 15}};

}  // namespace

void Door::DoorStart() {
  // A second call returns before anything is reset: the caller's record stays as it is.
  if (DoorStarted) return;
  Os& os = platform.os;
  ConfigLoaded = false;
  Caller.ExitInfoLoaded = false;
  Caller.DorInfoLoaded = false;
  ExitInfoPath = ExpandPath(StartDir + "EXITINFO.BBS", os.CurrentDir());
  Caller.Clear();
  Config = SystemConfig{};
  Modem = ModemConfig{};
  Config.LogFileName = (DoorDir + "NIMB.LOG").view();
  for (const auto& [offset, value] : kConfigPresets) RecordBytes(Config)[offset] = value;
  Caller.AnsiEnabled = true;

  DetectBoard();

  DirectVideo = Config.DirectVideo != 0 && !Tasker.DesqviewPresent;
  SnowCheck = Config.SnowCheck != 0;
  DoorStarted = true;

  Console.TextAttr = 0x07;
  Console.ClearWindow();
  if (BbsDetectState == kBoardRemoteAccess) {
    Caller.ReadExitInfo();
    Caller.ReadDoorInfo();
  }
  Language.LoadLanguage();
  ChatStartText = LanguageText(69);
  ChatEndText = LanguageText(71);
  ShellLeaveText = ShortStr("\r\n") + LanguageText(72) + "\r\n";
  ShellReturnText = ShortStr("\r\n") + LanguageText(73) + "\r\n";
  Port.LocalMode = Record().BaudRate == 0;
  OpenCallerLine();
  Out.Install(Device);
  Time.TimerTick();
  Status.SetStatusLine(static_cast<std::uint8_t>(Record().StatusLineMode + 10));
  Time.MinuteHook = [this](std::uint16_t minutesLeft) { TimeLeftNotice(*this, minutesLeft); };
  Keys.InactivityHandler = [this](std::uint16_t minutes) {
    return InactivityNotice(*this, minutes);
  };
  Board.SetUserDoes("Using a door created with NIMB v" NIMB_VERSION);
  Caller.AnsiEnabled = (Record().Attribute1 & 0x08) != 0;
  Caller.AvatarEnabled = (Record().Attribute2 & 0x02) != 0;
  Screen.ClearScreen();
}

void Door::OpenCallerLine() {
  Port.SendBreak = Modem.BreakOnPurge != 0;
  if (LocalMode() || Record().UserName.empty()) return;
  // COM0 (no port in the drop file) gives index 0xFFFF, which no driver answers for.
  Port.SetPortIndex(static_cast<std::uint16_t>(Caller.ComPortNumber - 1));
  if (Port.InitPort()) {
    platform.clock.WatchDescriptor(platform.serial.WaitDescriptor());
    return;
  }
  Port.SetPortIndex(kLocalPort);
  Out.WriteLine("Unable to initialize fossil driver!!");
  Out.Write("\a\a\a");
  Exit(0);
}

void Door::DetectBoard() {
  Os& os = platform.os;
  BbsDetectState = kBoardNone;
  bool found = os.FileExists("Config.RA");
  if (!found) {
    const ShortStr raDir = WithBackslash(os.GetEnv("RA").value_or(""));
    found = os.FileExists((raDir + "Config.RA").view());
  }
  if (found) {
    BbsDetectState = kBoardRemoteAccess;
    LoadConfiguration();
  }
  if (BbsDetectState == kBoardNone) {
    Out.WriteLine(ConfigLoaded ? " \xFE Incompatible Remote Access version"
                               : " \xFE No BBS system detected, halting !");
    Exit(0);
  }
}

bool Door::ReadImage(std::string_view first, std::string_view second, std::uint8_t* image,
                     std::size_t size) {
  Os& os = platform.os;
  OpenResult opened =
      os.Open(first, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) {
    opened = os.Open(second, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  }
  if (!opened) return false;
  if (opened.file->Read(image, size) < 0) throw RuntimeFailure(kDosReadError);
  return true;
}

void Door::LoadConfiguration() {
  const auto ra = platform.os.GetEnv("RA").value_or("");
  SystemDir = ra.empty() ? ShortStr() : WithBackslash(ra);
  if (ReadImage((StartDir + "Config.Ra").view(), (SystemDir + "Config.RA").view(),
                RecordBytes(Config), sizeof Config)) {
    ConfigLoaded = true;
  } else {
    Out.WriteLine("\xFE Error opening CONFIG.RA!");
  }
  SystemDir = WithBackslash(Config.SystemPath.view());
  if (Config.MultiLine == 0) {
    ExitInfoPath = ExpandPath((SystemDir + "EXITINFO.BBS").view(), platform.os.CurrentDir());
  }
  if (Config.Version < kFirstSupportedVersion) {
    BbsDetectState = kBoardNone;
    return;
  }
  if (ReadImage((StartDir + "Modem.Ra").view(), (SystemDir + "Modem.RA").view(), RecordBytes(Modem),
                sizeof Modem)) {
    ModemLoaded = true;
  } else {
    Out.WriteLine("\xFE Error opening MODEM.RA");
  }
}

}  // namespace nimb
