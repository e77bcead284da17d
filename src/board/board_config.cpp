/*
 * Finds which kind of board started the door and fills one set of configuration fields from it,
 * whether the source is RemoteAccess's CONFIG.RA or a drop file with an optional nimb.toml. The
 * order of calls matters: the directories come first, since the reset builds paths from them, and
 * the reset comes before detection, which loads into the cleared records. Detection hands over to
 * one of two loaders, and the detected state together with the loaded flag then decides whether
 * the start goes on or ends with an explanation. The explaining functions open the candidate files
 * again to learn why they were not usable.
 */
#include "board/board_config.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

// The high byte is the major version and the low byte the minor one in hex digits, so 0x0200 is
// 2.00.
constexpr std::uint16_t kFirstSupportedVersion = 0x0200;

// CONFIG.RA bytes that stand where the file is shorter than the image.
constexpr std::pair<std::size_t, std::uint8_t> kConfigPresets[] = {
    {1522, 7}, {1525, 7}, {1527, 15}, {1528, 7}, {1543, 15}, {2586, 15}, {2953, 15}};

}  // namespace

// DoorDir comes from NIMB_DOORDIR when that is set and not empty, otherwise from the program's own
// path. File names are appended straight to DoorDir and StartDir later, so both need their closing
// backslash; WorkDir stays as the system gives it.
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
  configUnreadable_ = false;
  FallbackNote.clear();
  // This is the node's own directory; LoadConfiguration moves the path to the system directory
  // when the board is not multi-line.
  ExitInfoPath = ExpandPath(StartDir + "EXITINFO.BBS", os_.CurrentDir());
  Config = SystemConfig{};
  Modem = ModemConfig{};
  PagingAllDay.fill(false);
  Config.LogFileName = (DoorDir + "NIMB.LOG").view();
  // This must follow the clearing of Config and come before any read. ReadImage overwrites only as
  // many bytes as the file has: a CONFIG.RA of 1526 bytes replaces offsets 1522 and 1525, while
  // offset 1527 keeps its 15.
  for (const auto& [offset, value] : kConfigPresets) RecordBytes(Config)[offset] = value;
}

void BoardConfig::RequireDoorDirectory() {
  if (DoorDirFromSetting) return;
  if (!os_.FileExists((DoorDir + "..\\share\\zombrel\\DIE_ZOMB.CFG").view())) return;
  out_.WriteLine(
      "\xFE NIMB_DOORDIR is not set: make this door a directory of its own with "
      "'nimbtool newdoor DIR' and set NIMB_DOORDIR=DIR");
  FailStart();
}

void BoardConfig::DetectBoard() {
  BbsDetectState = kBoardNone;
  const BoardPlace place = FindBoard(os_, StartDir, DropFileSetting, DropFileArguments);
  DropFileArgumentTaken = place.argument;
  switch (place.found) {
    case BoardPlace::Found::kRemoteAccess:
      // Set before loading because LoadConfiguration takes it back to kBoardNone when the version
      // is too old.
      BbsDetectState = kBoardRemoteAccess;
      LoadConfiguration();
      break;
    case BoardPlace::Found::kDropFile:
      // A drop file the sysop named is a choice and needs no note; one found by the search may
      // hide a RemoteAccess setup that was missed.
      if (DropFileSetting.empty()) FallbackNote = WhyDropFileTaken(place);
      LoadDropFileBoard(place.kind, place.path);
      break;
    case BoardPlace::Found::kUnknownDropFile:
      out_.WriteLine("\xFE Unknown drop file: " + VisibleControls(place.path.view()));
      notes_.Explain("The drop file " + os_.HostPath(place.path.view()) +
                     " has a name the door does not know: it reads DOOR32.SYS, DOOR.SYS and "
                     "DORINFO1.DEF, and tells them apart by their names.");
      FailStart();
    case BoardPlace::Found::kNone:
      break;
  }
  if (BbsDetectState == kBoardNone) {
    // ConfigLoaded with no board means that CONFIG.RA was read but its version was turned down;
    // otherwise nothing usable was loaded.
    out_.WriteLine(ConfigLoaded ? " \xFE Incompatible Remote Access version"
                                : " \xFE No BBS system detected, halting !");
    // A CONFIG.RA that would not open has said why already.
    if (!configUnreadable_) ExplainNoBoard();
    FailStart();
  }
}

OpenResult BoardConfig::LookForConfigRa(std::string_view dosDir) {
  const ShortStr path = WithBackslash(dosDir) + "CONFIG.RA";
  return os_.Open(path.view(), FileAccess::Read, ShareMode::DenyNone, Disposition::OpenExisting);
}

// Builds the part of a sentence that lists where CONFIG.RA was looked for. With "nor" and RA unset
// it reads "<directory> (the current directory) nor in the RA directory (RA is not set)". With
// causes wanted, an open that failed for anything but a missing file adds its reason inside the
// brackets.
std::string BoardConfig::ConfigRaPlaces(std::string_view conjunction, bool withCauses) {
  const auto place = [&](std::string_view dosDir, std::string shown, std::string what) {
    const OpenResult opened = LookForConfigRa(dosDir);
    if (withCauses && !opened && opened.error != kDosFileNotFound) {
      what += ": " + (opened.cause.empty() ? DosErrorText(opened.error) : opened.cause);
    }
    return shown + " (" + what + ")";
  };
  const std::string current = os_.CurrentDir();
  const auto ra = os_.GetEnv("RA").value_or("");
  return place(current, os_.HostPath(current), "the current directory") + " " +
         std::string(conjunction) + " in " +
         (ra.empty() ? std::string("the RA directory (RA is not set)")
                     : place(ra, SysopPath(os_, ra), "the RA directory"));
}

// Returns the reasons why a CONFIG.RA would not open, joined by "; ", or an empty string when
// there are none. A missing file is no refusal, and a text that both directories give alike is
// kept once.
std::string BoardConfig::ConfigRaRefusals() {
  std::vector<std::string> refusals;
  const auto look = [&](std::string_view dosDir) {
    const OpenResult opened = LookForConfigRa(dosDir);
    if (opened || opened.error == kDosFileNotFound) return;
    std::string refusal = FileProblem(os_, (WithBackslash(dosDir) + "CONFIG.RA").view(), opened);
    if (std::find(refusals.begin(), refusals.end(), refusal) == refusals.end()) {
      refusals.push_back(std::move(refusal));
    }
  };
  look(os_.CurrentDir());
  if (const auto ra = os_.GetEnv("RA"); ra && !ra->empty()) look(*ra);
  std::string joined;
  for (const std::string& refusal : refusals) joined += (joined.empty() ? "" : "; ") + refusal;
  return joined;
}

std::string BoardConfig::WhyDropFileTaken(const BoardPlace& place) {
  const auto ra = os_.GetEnv("RA");
  const bool raSet = ra && !ra->empty();
  const bool exitInfoBeside = os_.FileExists((StartDir + "EXITINFO.BBS").view());
  if (!raSet && !exitInfoBeside) return {};
  // The last choice can only mean that RA is set, as the case with neither sign has returned
  // above.
  const std::string signs = exitInfoBeside && raSet ? "EXITINFO.BBS lies beside it and RA is set"
                            : exitInfoBeside        ? "EXITINFO.BBS lies beside it"
                                                    : "RA is set";
  return "The door runs as a drop-file board on " + os_.HostPath(place.path.view()) +
         ", writing nothing back, though " + signs + ": no CONFIG.RA in " +
         ConfigRaPlaces("nor", true) + ".";
}

// The cases go from the most specific to the most general: a configuration that was read but is
// too old, then a drop file named by setting, then a search that found nothing.
void BoardConfig::ExplainNoBoard() {
  if (ConfigLoaded) {
    char version[16];
    const unsigned number = Config.Version;
    // A Version of 0x0132 prints as "1.32": the high byte in decimal, the low byte as two hex
    // digits.
    std::snprintf(version, sizeof version, "%u.%02X", number >> 8, number & 0xFF);
    notes_.Explain("CONFIG.RA says RemoteAccess " + std::string(version) +
                   "; the door needs the configuration of RemoteAccess 2.00 or later.");
    return;
  }
  if (!DropFileSetting.empty()) {
    ExplainDropFileSetting();
    return;
  }
  const std::string refused = ConfigRaRefusals();
  notes_.Explain(
      "The door looks for CONFIG.RA, the configuration of a RemoteAccess 2.x board, in " +
      ConfigRaPlaces("and", false) + ", then for DOOR32.SYS, DOOR.SYS or DORINFO1.DEF in " +
      os_.HostPath(StartDir.view()) +
      (refused.empty() ? ", and found none: start it in the node's directory, set RA "
                         "to the board's system directory, or name the drop file "
                         "with --dropfile."
                       : ", and was refused: " + refused + "."));
}

void BoardConfig::ExplainDropFileSetting() {
  const std::string named = "The drop file " + DropFileSetting + " (--dropfile or NIMB_DROPFILE)";
  const ShortStr path = ExpandPath(os_.DosForm(DropFileSetting), os_.CurrentDir());
  const OpenResult opened =
      os_.Open(path.view(), FileAccess::Read, ShareMode::DenyNone, Disposition::OpenExisting);
  if (opened || opened.error == kDosFileNotFound || opened.error == kDosPathNotFound) {
    notes_.Explain(named + " is not there: name the file the board writes for the door.");
    return;
  }
  notes_.Explain(named + " cannot be read: " + FileProblem(os_, path.view(), opened) +
                 "; name the file the board writes for the door.");
}

// A file that does not open comes back without text, and the caller decides what that means; a
// read that breaks off goes to FailOnFile here.
StartFile BoardConfig::ReadWhole(std::string_view dosPath) {
  StartFile file = ReadStartFile(os_, dosPath);
  if (file.readFailed) FailOnFile(os_, dosPath, kDosReadError);
  return file;
}

namespace {

// Why a file the start reads did not open.
std::string NotRead(const StartFile& file) {
  return file.cause.empty() ? DosErrorText(file.error) : file.cause;
}

}  // namespace

void BoardConfig::CheckSystemLogPlace(std::uint8_t node, const std::string& settingsName) {
  if (Settings.logPath.empty()) return;
  // Opened as every log line will open it, so that a log that cannot be written is known now
  // and not lost line by line; the node marker is the drop file's node.
  std::string path = os_.DosForm(Settings.logPath);
  if (const auto marker = path.find("*N"); marker != std::string::npos) {
    // Only the first marker is replaced: for node 3, "NODE*N.LOG" becomes "NODE3.LOG".
    path.replace(marker, 2, NumToText(node).view());
  }
  const OpenResult opened =
      os_.Open(path, FileAccess::Write, ShareMode::DenyNone, Disposition::CreateOrAppend);
  if (opened) return;
  const std::string host = os_.HostPath(path);
  const auto slash = host.find_last_of('/');
  // For a file directly under the root the slash is at 0, and one character is kept so that the
  // message shows "/" and not an empty name.
  const std::string why =
      opened.error == kDosPathNotFound && slash != std::string::npos
          ? "is in a directory that does not exist: " + host.substr(0, slash ? slash : 1)
          : "cannot be written: " +
                (opened.cause.empty() ? DosErrorText(opened.error) : opened.cause);
  throw SettingProblem(settingsName, Settings.logPathLine, "log.path",
                       "\"" + Settings.logPath + "\" " + why);
}

// The drop file is read before nimb.toml because the log check needs its node number. A missing
// nimb.toml is accepted and leaves Settings as they were, but one that exists and cannot be read
// ends the start. The board counts as detected only after all of this has succeeded.
void BoardConfig::LoadDropFileBoard(DropFileKind kind, const ShortStr& path) {
  const StartFile dropFile = ReadWhole(path.view());
  try {
    if (!dropFile.text) {
      throw DropFileError(os_.HostPath(path.view()), 0, NotRead(dropFile));
    }
    Drop = ReadDropFile(kind, *dropFile.text, os_.HostPath(path.view()));
    const ShortStr settingsPath = DoorDir + "nimb.toml";
    if (os_.FileExists(settingsPath.view())) {
      const StartFile settings = ReadWhole(settingsPath.view());
      if (!settings.text) {
        throw DoorSettingsError(FileProblem(os_, settingsPath.view(), NotRead(settings)));
      }
      const std::string name = os_.HostPath(settingsPath.view());
      Settings = ReadDoorSettings(*settings.text, name);
      CheckSystemLogPlace(static_cast<std::uint8_t>(Drop->node), name);
    }
  } catch (const std::runtime_error& unusable) {
    // Before the caller's line is open: the local screen and stderr.
    out_.WriteLine(("\xFE " + std::string(unusable.what())).c_str());
    FailStart();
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
  // Only this copy is cut to 60 characters; SystemDir keeps the whole path.
  Config.SystemPath = StartDir.view().substr(0, 60);
  for (std::size_t day = 0; day < 7; ++day) {
    Config.PagingStart[day] = Settings.pagingStart[day];
    Config.PagingEnd[day] = Settings.pagingEnd[day];
    PagingAllDay[day] = Settings.pagingAllDay[day];
  }
  // The "*N" marker is still in this path, since CheckSystemLogPlace filled it in on a copy of its
  // own.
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
  // The length is measured after conversion to DOS form: 60 characters pass, 61 end the start.
  if (semaphores.size() > 60) {
    out_.WriteLine("\xFE nimb.toml: files.semaphore_dir is longer than 60 characters");
    FailStart();
  }
  Config.SemaphoreDir = semaphores;
  Config.MultiLine = semaphores.empty() ? 0 : 1;
  ConfigLoaded = true;
}

// Fills the image from the first path that opens and returns false when neither does. A file
// shorter than the image is no error, and the rest of the image keeps what it held. The problem
// text is set as soon as the first path fails, even if the second then opens, so it means
// something only when false is returned.
bool BoardConfig::ReadImage(std::string_view first, std::string_view second, std::uint8_t* image,
                            std::size_t size, std::string& problem) {
  std::string_view path = first;
  OpenResult opened =
      os_.Open(first, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) {
    problem = FileProblem(os_, first, opened);
    // Keeps the path in step with the file in use, so that a read error names the right one.
    path = second;
    opened = os_.Open(second, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  }
  if (!opened) {
    // The same file under both names (RA not set, or the current directory) is named once.
    if (os_.HostPath(first) != os_.HostPath(second)) {
      problem += "; " + FileProblem(os_, second, opened);
    }
    return false;
  }
  if (opened.file->Read(image, size) < 0) FailOnFile(os_, path, kDosReadError);
  return true;
}

void BoardConfig::LoadConfiguration() {
  // A provisional directory, used to find CONFIG.RA; the path stored in that file replaces it
  // below.
  SystemDir = RaDirectory(os_);
  std::string problem;
  if (ReadImage((StartDir + "Config.Ra").view(), (SystemDir + "Config.RA").view(),
                RecordBytes(Config), sizeof Config, problem)) {
    ConfigLoaded = true;
  } else {
    out_.WriteLine("\xFE Error opening CONFIG.RA!");
    notes_.Explain(problem);
    configUnreadable_ = true;
  }
  SystemDir = WithBackslash(Config.SystemPath.view());
  if (Config.MultiLine == 0) {
    ExitInfoPath = ExpandPath((SystemDir + "EXITINFO.BBS").view(), os_.CurrentDir());
  }
  // A CONFIG.RA that did not open is judged here too, by the Version that Reset left.
  if (Config.Version < kFirstSupportedVersion) {
    BbsDetectState = kBoardNone;
    return;
  }
  problem.clear();
  // Read after SystemDir has changed, so the second place tried is the directory that CONFIG.RA
  // names. Failure here only leaves a note.
  if (ReadImage((StartDir + "Modem.Ra").view(), (SystemDir + "Modem.RA").view(), RecordBytes(Modem),
                sizeof Modem, problem)) {
    ModemLoaded = true;
  } else {
    out_.WriteLine("\xFE Error opening MODEM.RA");
    notes_.Explain(problem + "; the door goes on without the board's modem settings.");
  }
}

}  // namespace nimb
