#include "board/board_config.h"

#include <cstdio>
#include <string>

#include "board/board_search.h"
#include "board/sysop_notes.h"
#include "platform/file_problem.h"
#include "platform/os.h"
#include "support/dos_path.h"
#include "support/failures.h"
#include "support/text.h"
#include "support/text_output.h"

namespace nimb {

namespace {

constexpr std::uint16_t kFirstSupportedVersion = 0x0200;

// CONFIG.RA bytes that stand where the file is shorter than the image.
constexpr std::pair<std::size_t, std::uint8_t> kConfigPresets[] = {
    {1522, 7}, {1525, 7}, {1527, 15}, {1528, 7}, {1543, 15}, {2586, 15}, {2953, 15}};

}  // namespace

void BoardConfig::FindDirectories() {
  DoorDirFromSetting = false;
  if (auto doorDir = os_.GetEnv("NIMB_DOORDIR"); doorDir && !doorDir->empty()) {
    DoorDir = WithBackslash(ExpandPath(os_.DosForm(*doorDir), os_.CurrentDir()));
    DoorDirFromSetting = true;
  } else {
    DoorDir = DirectoryOf(ExpandPath(os_.ProgramPath(), os_.CurrentDir()));
  }
  WorkDir = os_.CurrentDir();
  StartDir = WithBackslash(WorkDir);
}

void BoardConfig::Reset() {
  ConfigLoaded = false;
  ExitInfoPath = ExpandPath(StartDir + "EXITINFO.BBS", os_.CurrentDir());
  Config = SystemConfig{};
  Modem = ModemConfig{};
  PagingAllDay.fill(false);
  Config.LogFileName = (DoorDir + "NIMB.LOG").view();
  for (const auto& [offset, value] : kConfigPresets) RecordBytes(Config)[offset] = value;
}

void BoardConfig::RequireDoorDirectory() {
  if (DoorDirFromSetting) return;
  if (!os_.FileExists((DoorDir + "..\\share\\zombrel\\DIE_ZOMB.CFG").view())) return;
  out_.WriteLine(
      "\xFE NIMB_DOORDIR is not set: make this door a directory of its own with "
      "'nimbtool newdoor DIR' and set NIMB_DOORDIR=DIR");
  EndDoor(1);
}

void BoardConfig::DetectBoard() {
  BbsDetectState = kBoardNone;
  const BoardPlace place = FindBoard(os_, StartDir, DropFileSetting, DropFileArguments);
  DropFileArgumentTaken = place.argument;
  switch (place.found) {
    case BoardPlace::Found::kRemoteAccess:
      BbsDetectState = kBoardRemoteAccess;
      LoadConfiguration();
      break;
    case BoardPlace::Found::kDropFile:
      LoadDropFileBoard(place.kind, place.path);
      break;
    case BoardPlace::Found::kUnknownDropFile:
      out_.WriteLine("\xFE Unknown drop file: " + VisibleControls(place.path.view()));
      notes_.Explain("The drop file " + os_.HostPath(place.path.view()) +
                     " has a name the door does not know: it reads DOOR32.SYS, DOOR.SYS and "
                     "DORINFO1.DEF, and tells them apart by their names.");
      EndDoor(1);
    case BoardPlace::Found::kNone:
      break;
  }
  if (BbsDetectState == kBoardNone) {
    out_.WriteLine(ConfigLoaded ? " \xFE Incompatible Remote Access version"
                                : " \xFE No BBS system detected, halting !");
    ExplainNoBoard();
    EndDoor(0);
  }
}

void BoardConfig::ExplainNoBoard() {
  if (ConfigLoaded) {
    char version[16];
    const unsigned number = Config.Version;
    std::snprintf(version, sizeof version, "%u.%02X", number >> 8, number & 0xFF);
    notes_.Explain("CONFIG.RA says RemoteAccess " + std::string(version) +
                   "; the door needs the configuration of RemoteAccess 2.00 or later.");
    return;
  }
  const auto ra = os_.GetEnv("RA").value_or("");
  const std::string raPlace =
      ra.empty() ? "the RA directory (RA is not set)" : SysopPath(os_, ra) + " (the RA directory)";
  if (!DropFileSetting.empty()) {
    notes_.Explain("The drop file " + DropFileSetting +
                   " (--dropfile or NIMB_DROPFILE) is not there: name the file the board writes "
                   "for the door.");
    return;
  }
  notes_.Explain(
      "The door looks for CONFIG.RA, the configuration of a RemoteAccess 2.x board, in " +
      os_.HostPath(os_.CurrentDir()) + " (the current directory) and in " + raPlace +
      ", then for DOOR32.SYS, DOOR.SYS or DORINFO1.DEF in " + os_.HostPath(StartDir.view()) +
      ", and found none: start it in the node's directory, set RA to the board's system "
      "directory, or name the drop file with --dropfile.");
}

std::optional<std::string> BoardConfig::ReadWhole(std::string_view dosPath, int& error) {
  StartFile file = ReadStartFile(os_, dosPath);
  if (file.readFailed) FailOnFile(os_, dosPath, kDosReadError);
  error = file.error;
  return std::move(file.text);
}

void BoardConfig::LoadDropFileBoard(DropFileKind kind, const ShortStr& path) {
  int error = kDosOk;
  const std::optional<std::string> text = ReadWhole(path.view(), error);
  try {
    if (!text) {
      throw DropFileError(os_.HostPath(path.view()), 0, DosErrorText(error));
    }
    Drop = ReadDropFile(kind, *text, os_.HostPath(path.view()));
    const ShortStr settingsPath = DoorDir + "nimb.toml";
    if (os_.FileExists(settingsPath.view())) {
      const auto settings = ReadWhole(settingsPath.view(), error);
      if (!settings) {
        throw DoorSettingsError(FileProblem(os_, settingsPath.view(), error));
      }
      Settings = ReadDoorSettings(*settings, os_.HostPath(settingsPath.view()));
    }
  } catch (const std::runtime_error& unusable) {
    // Before the caller's line is open: the local screen and stderr.
    out_.WriteLine(("\xFE " + std::string(unusable.what())).c_str());
    EndDoor(1);
  }
  DropFilePath = path;
  BbsDetectState = kBoardDropFile;
  SynthesizeConfig();
}

void BoardConfig::SynthesizeConfig() {
  // The node's directory stands for the board's: PAGESTAT.RA, LIMITS.RA and LANGUAGE.RA are
  // looked for there, and nothing is written there but what nimb.toml asks for.
  SystemDir = StartDir;
  Config.Version = kFirstSupportedVersion;
  Config.SystemPath = StartDir.view().substr(0, 60);
  for (std::size_t day = 0; day < 7; ++day) {
    Config.PagingStart[day] = Settings.pagingStart[day];
    Config.PagingEnd[day] = Settings.pagingEnd[day];
    PagingAllDay[day] = Settings.pagingAllDay[day];
  }
  if (!Settings.logPath.empty()) SystemLogPath = os_.DosForm(Settings.logPath);
  Config.ShortLogFormat = Settings.shortLogFormat ? 1 : 0;
  Config.StatusLineForeground = static_cast<std::uint8_t>(Settings.statusForeground);
  Config.StatusLineBackground = static_cast<std::uint8_t>(Settings.statusBackground);
  Config.ChatTitle = Settings.chatTitle;
  Config.ExternalChatCommand = Settings.externalChat;
  for (std::size_t i = 0; i < Settings.macros.size(); ++i) {
    Config.SysopMacros[i] = Settings.macros[i];
  }
  // USERDOES.n goes to the semaphore directory when there is one, and nowhere otherwise.
  const std::string semaphores =
      Settings.semaphoreDir.empty() ? std::string() : os_.DosForm(Settings.semaphoreDir);
  if (semaphores.size() > 60) {
    out_.WriteLine("\xFE nimb.toml: files.semaphore_dir is longer than 60 characters");
    EndDoor(1);
  }
  Config.SemaphoreDir = semaphores;
  Config.MultiLine = semaphores.empty() ? 0 : 1;
  ConfigLoaded = true;
}

bool BoardConfig::ReadImage(std::string_view first, std::string_view second, std::uint8_t* image,
                            std::size_t size, std::string& problem) {
  std::string_view path = first;
  OpenResult opened =
      os_.Open(first, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) {
    problem = FileProblem(os_, first, opened.error);
    path = second;
    opened = os_.Open(second, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  }
  if (!opened) {
    problem += "; " + FileProblem(os_, second, opened.error);
    return false;
  }
  if (opened.file->Read(image, size) < 0) FailOnFile(os_, path, kDosReadError);
  return true;
}

void BoardConfig::LoadConfiguration() {
  SystemDir = RaDirectory(os_);
  std::string problem;
  if (ReadImage((StartDir + "Config.Ra").view(), (SystemDir + "Config.RA").view(),
                RecordBytes(Config), sizeof Config, problem)) {
    ConfigLoaded = true;
  } else {
    out_.WriteLine("\xFE Error opening CONFIG.RA!");
    notes_.Explain(problem);
  }
  SystemDir = WithBackslash(Config.SystemPath.view());
  if (Config.MultiLine == 0) {
    ExitInfoPath = ExpandPath((SystemDir + "EXITINFO.BBS").view(), os_.CurrentDir());
  }
  if (Config.Version < kFirstSupportedVersion) {
    BbsDetectState = kBoardNone;
    return;
  }
  problem.clear();
  if (ReadImage((StartDir + "Modem.Ra").view(), (SystemDir + "Modem.RA").view(), RecordBytes(Modem),
                sizeof Modem, problem)) {
    ModemLoaded = true;
  } else {
    out_.WriteLine("\xFE Error opening MODEM.RA");
    notes_.Explain(problem + "; the door goes on without the board's modem settings.");
  }
}

}  // namespace nimb
