#include "board/board_config.h"

#include <cstdio>
#include <string>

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
  if (auto doorDir = os_.GetEnv("NIMB_DOORDIR"); doorDir && !doorDir->empty()) {
    DoorDir = WithBackslash(ExpandPath(os_.DosForm(*doorDir), os_.CurrentDir()));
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
  Config.LogFileName = (DoorDir + "NIMB.LOG").view();
  for (const auto& [offset, value] : kConfigPresets) RecordBytes(Config)[offset] = value;
}

void BoardConfig::DetectBoard() {
  BbsDetectState = kBoardNone;
  bool found = os_.FileExists("Config.RA");
  if (!found) {
    const ShortStr raDir = WithBackslash(os_.GetEnv("RA").value_or(""));
    found = os_.FileExists((raDir + "Config.RA").view());
  }
  if (found) {
    BbsDetectState = kBoardRemoteAccess;
    LoadConfiguration();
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
    char version[8];
    const unsigned number = Config.Version;
    std::snprintf(version, sizeof version, "%u.%02X", number >> 8, number & 0xFF);
    notes_.Explain("CONFIG.RA says RemoteAccess " + std::string(version) +
                   "; the door needs the configuration of RemoteAccess 2.00 or later.");
    return;
  }
  const auto ra = os_.GetEnv("RA").value_or("");
  const std::string raPlace =
      ra.empty() ? "the RA directory (RA is not set)" : SysopPath(os_, ra) + " (the RA directory)";
  notes_.Explain(
      "The door looks for CONFIG.RA, the configuration of a RemoteAccess 2.x board, in " +
      os_.HostPath(os_.CurrentDir()) + " (the current directory) and in " + raPlace +
      ", and found none: start it in the node's directory, or set RA to the board's "
      "system directory.");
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
  const auto ra = os_.GetEnv("RA").value_or("");
  SystemDir = ra.empty() ? ShortStr() : WithBackslash(ra);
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
