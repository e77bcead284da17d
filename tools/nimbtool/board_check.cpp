#include "board_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/status_files.h"
#include "board/sysop_notes.h"
#include "pager/page_animation.h"
#include "pager/pager_config.h"
#include "platform/posix/alsa_speaker.h"
#include "platform/posix/bell_speaker.h"
#include "platform/posix/console_speaker.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_os.h"
#include "platform/posix/speaker_choice.h"
#include "support/cp437.h"
#include "support/failures.h"
#include "support/text.h"
#include "support/text_output.h"

namespace nimbtool {

namespace {

using nimb::ShortStr;

// The real Os, with the diagnostics the door would write to stderr kept for the report.
class CheckOs final : public nimb::Os {
 public:
  std::string ProgramPath() override { return os_.ProgramPath(); }
  std::optional<std::string> GetEnv(std::string_view name) override { return os_.GetEnv(name); }
  std::string CurrentDir() override { return os_.CurrentDir(); }
  bool ChangeDir(std::string_view dosPath) override { return os_.ChangeDir(dosPath); }
  nimb::OpenResult Open(std::string_view dosPath, nimb::FileAccess access, nimb::ShareMode share,
                        nimb::Disposition disposition) override {
    return os_.Open(dosPath, access, share, disposition);
  }
  int Delete(std::string_view dosPath) override { return os_.Delete(dosPath); }
  bool FileExists(std::string_view dosPath) override { return os_.FileExists(dosPath); }
  std::optional<nimb::FileStamp> StampOf(std::string_view dosPath) override {
    return os_.StampOf(dosPath);
  }
  std::string DosForm(std::string_view hostPath) override { return os_.DosForm(hostPath); }
  std::string HostPath(std::string_view dosPath) override { return os_.HostPath(dosPath); }
  std::uint32_t Random(std::uint32_t range) override { return os_.Random(range); }
  int PendingSignal() override { return 0; }
  const volatile std::sig_atomic_t& PendingSignalFlag() const override { return noSignal_; }
  void WriteDiagnostic(std::string_view utf8Line) override { said.emplace_back(utf8Line); }
  // The check starts nothing.
  int RunProgram(const std::vector<std::string>&, bool, const nimb::ProgramEnvironment&) override {
    return -1;
  }
  bool HasSysopTerminal() override { return false; }
  std::string StartDetached(const std::vector<std::string>&,
                            const nimb::ProgramEnvironment&) override {
    return "not started by the check";
  }
  std::vector<DetachedEnd> ReapDetached() override { return {}; }

  std::vector<std::string> said;

 private:
  nimb::PosixOs os_;
  // The check takes no signal of its own.
  std::sig_atomic_t noSignal_ = 0;
};

// What the door would show on its screens, kept for the report.
class CheckOutput final : public nimb::TextOutput {
 public:
  void Write(std::string_view text) override { Keep(text); }
  void WriteAlert(std::string_view line) override { Keep(line); }
  std::vector<std::string> shown;

 private:
  void Keep(std::string_view text) {
    std::string line = nimb::Cp437ToUtf8(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const auto start = line.find_first_not_of(' ');
    if (start != std::string::npos) shown.push_back(line.substr(start));
  }
};

// Everything the door's readers need, on the real machine.
struct Site {
  CheckOs os;
  CheckOutput out;
  nimb::PosixClock clock;
  nimb::SysopNotes notes{os};
  nimb::BoardConfig board{os, out, notes};
  nimb::CallerRecord caller{os, clock, board, out, notes};
  std::string unmappedDrives;  // the letters already reported

  // What the door showed and explained since the last call, in one line.
  std::string Said() {
    std::string line;
    for (const auto* lines : {&out.shown, &os.said}) {
      for (const std::string& text : *lines) line += (line.empty() ? "" : " ") + text;
    }
    out.shown.clear();
    os.said.clear();
    return line;
  }
};

// "runtime error N: what failed", as the door's diagnostics name it.
std::string FailureText(const nimb::RuntimeFailure& failure) {
  return "runtime error " + std::to_string(failure.number()) +
         (failure.cause().empty() ? "" : ": " + failure.cause());
}

std::string Version(unsigned number) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02X", number >> 8, number & 0xFF);
  return text;
}

// A path of the board's files that names a drive the door cannot map is a mistake: the door
// would look for the file under its DOS name.
bool CheckDrive(Site& site, std::string_view what, std::string_view dosPath, CheckReport& report) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return true;
  if (site.os.HostPath(dosPath) != dosPath) return true;
  const char drive = nimb::UpCaseChar(dosPath[0]);
  // A drive is named once; the door's other paths on it fail the same way.
  if (site.unmappedDrives.find(drive) != std::string::npos) return false;
  site.unmappedDrives += drive;
  report.Problem(std::string(what) + " " + std::string(dosPath) + " is on drive " + drive +
                 ":, which is not mapped: set NIMB_DRIVE_" + drive + " to its host directory");
  return false;
}

void CheckLogDirectory(Site& site, std::string_view what, std::string_view dosPath,
                       CheckReport& report) {
  if (!CheckDrive(site, what, dosPath, report)) return;
  const std::filesystem::path host = site.os.HostPath(dosPath);
  report.Fact(std::string(what) + ": " + host.string());
  std::error_code error;
  if (!std::filesystem::is_directory(host.parent_path(), error)) {
    report.Problem(std::string(what) + " " + host.string() + ": its directory is not there");
  }
}

// The board as the door detects it; false when the door would stop there.
bool CheckBoardFiles(Site& site, CheckReport& report) {
  nimb::BoardConfig& board = site.board;
  try {
    board.DetectBoard();
  } catch (const nimb::DoorExit&) {
    report.Problem(site.Said());
    return false;
  } catch (const nimb::RuntimeFailure& failure) {
    report.Problem(site.Said() + " " + FailureText(failure));
    return false;
  }
  if (board.BbsDetectState == nimb::kBoardRemoteAccess) {
    report.Fact("board: RemoteAccess, CONFIG.RA version " + Version(board.Config.Version) +
                ", system directory " + std::string(board.Config.SystemPath.view()));
    CheckDrive(site, "CONFIG.RA's system directory", board.Config.SystemPath.view(), report);
    if (!board.ModemLoaded) report.Fact("MODEM.RA: not found, the door goes on without it");
  } else {
    report.Fact("board: a board of today's kind, drop file " +
                site.os.HostPath(board.DropFilePath.view()) + ", settings from nimb.toml");
  }
  const std::string notes = site.Said();
  if (!notes.empty()) report.Fact("the door says: " + notes);
  return true;
}

void CheckCallerRecord(Site& site, CheckReport& report) {
  nimb::BoardConfig& board = site.board;
  if (board.Drop) {
    site.caller.TakeDropFile(*board.Drop);
    report.Fact("caller: " + board.Drop->realName + ", node " + std::to_string(board.Drop->node) +
                "; the record is kept in memory and nothing is written back");
    return;
  }
  const std::string_view path = board.ExitInfoPath.view();
  if (!CheckDrive(site, "EXITINFO.BBS", path, report)) return;
  const std::string host = site.os.HostPath(path);
  if (!site.os.FileExists(path)) {
    report.Problem("EXITINFO.BBS is not at " + host +
                   ": the board must write the caller's record there before it starts the door");
    return;
  }
  try {
    site.caller.ReadExitInfo();
    site.caller.ReadDoorInfo();
    report.Fact("caller's record: EXITINFO.BBS from " + host + " (" +
                nimb::Cp437ToUtf8(site.caller.Record.UserName.view()) + ")");
  } catch (const nimb::DoorExit&) {
    report.Problem(site.Said());
  } catch (const nimb::RuntimeFailure& failure) {
    report.Problem(site.Said() + " " + FailureText(failure));
  }
}

void CheckLine(Site& site, CheckReport& report) {
  const auto& drop = site.board.Drop;
  if (drop && drop->kind == nimb::DropFileKind::Door32 &&
      drop->connection != nimb::CallerConnection::Local) {
    report.Fact("line: descriptor " + std::to_string(drop->handle) +
                " from DOOR32.SYS, which the board must leave open for the door");
    return;
  }
  const int port = site.caller.ComPortNumber;
  if (port == 0 || (!drop && site.caller.LocalCaller())) {
    report.Fact("line: a local caller, at the sysop's keyboard");
    return;
  }
  const std::string name = "NIMB_COM" + std::to_string(port);
  const auto value = site.os.GetEnv(name);
  const std::string line = value ? *value : "/dev/ttyS" + std::to_string(port - 1);
  report.Fact("line: COM" + std::to_string(port) + " is " + line +
              (value ? " (" + name + ")" : " (" + name + " is not set)"));
  struct stat info {};
  if (line.starts_with("/") && stat(line.c_str(), &info) != 0) {
    report.Problem(name + "=" + line + ": no such device: name the caller's serial or pty device");
  }
}

void CheckDoorFiles(Site& site, CheckReport& report) {
  const ShortStr& doorDir = site.board.DoorDir;
  report.Fact("door directory: " + site.os.HostPath(doorDir.view()) +
              (site.board.DoorDirFromSetting ? " (NIMB_DOORDIR)" : " (the program's own)"));
  CheckLogDirectory(site, "door log ZOMB.LOG", (doorDir + "ZOMB.LOG").view(), report);
  for (const char* screen : {"ZOMBAIN", "NOTNOW", "NOTHERE", "PASSWD", "RIGHT"}) {
    const ShortStr path = doorDir + "ANSIS\\" + screen + ".ANS";
    if (!site.os.FileExists(path.view())) {
      report.Problem("the screen " + site.os.HostPath(path.view()) + " is missing");
    }
  }
  int frames = 0;
  for (const zombrel::FrameSet& set : zombrel::kStoredSets) {
    for (int frame = 1; frame <= set.frames; ++frame, ++frames) {
      const ShortStr path = zombrel::FramePath(doorDir, set.set, frame);
      if (!site.os.FileExists(path.view())) {
        report.Problem("the frame " + site.os.HostPath(path.view()) + " is missing");
      }
    }
  }
  for (int set = zombrel::kFirstFinalSet; set <= zombrel::kLastFinalSet; ++set) {
    for (int frame = 1; frame <= zombrel::FinalSetFrames(set); ++frame, ++frames) {
      const ShortStr path = zombrel::FramePath(doorDir, set, frame);
      if (!site.os.FileExists(path.view())) {
        report.Problem("the frame " + site.os.HostPath(path.view()) + " is missing");
      }
    }
  }
  report.Fact("animation: " + std::to_string(frames) + " frames looked for in ANSIS");
}

constexpr int kConfigValues = 28;
constexpr int kConfigValuesWithoutEmergency = 11;

void CheckPagerConfig(Site& site, CheckReport& report) {
  const ShortStr path = site.board.DoorDir + "DIE_ZOMB.CFG";
  const std::string host = site.os.HostPath(path.view());
  nimb::OpenResult opened =
      site.os.Open(path.view(), nimb::FileAccess::Read, nimb::ShareMode::DenyNone,
                   nimb::Disposition::OpenExisting);
  if (!opened) {
    report.Problem("DIE_ZOMB.CFG is not at " + host + ": make the door directory with nimbtool " +
                   "newdoor DIR");
    return;
  }
  try {
    int firstMissing = 0;
    const zombrel::PagerConfig config =
        zombrel::ReadPagerConfigFrom(*opened.file, site.os, path.view(), &firstMissing);
    const bool emergency = nimb::UpCaseChar(config.EmergencyEnabled) != 'N';
    if (firstMissing != 0) {
      report.Problem(host + " is short: it ends before line " + std::to_string(firstMissing) +
                     " of " +
                     std::to_string(emergency ? kConfigValues : kConfigValuesWithoutEmergency) +
                     "; the door takes 0 for the values it lacks");
      return;
    }
    report.Fact("DIE_ZOMB.CFG: page mode " + std::string(1, config.PageMode) + ", a tone of " +
                std::to_string(config.ToneHz) + " Hz for " + std::to_string(config.FrameDelayMs) +
                " ms per frame, the emergency page " + (emergency ? "offered" : "not offered"));
  } catch (const nimb::RuntimeFailure& failure) {
    report.Problem(FailureText(failure));
  }
}

void CheckSpeaker(Site& site, CheckReport& report) {
  const std::string setting = site.os.GetEnv("NIMB_SPEAKER").value_or("auto");
  std::string kind = setting.substr(0, setting.find(':'));
  for (char& c : kind) c = nimb::UpCaseChar(c);
  if (kind == "WAV") {
    report.Fact("speaker: the tones go to the WAV file " + setting.substr(4));
    return;
  }
  std::string why;
  const int terminal = isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
  const auto speaker = nimb::MakeSpeaker(setting, site.clock, terminal, {},
                                         [&why](std::string_view line) { why = line; });
  const nimb::Speaker* chosen = speaker.get();
  const char* name = dynamic_cast<const nimb::AlsaSpeaker*>(chosen)      ? "ALSA"
                     : dynamic_cast<const nimb::ConsoleSpeaker*>(chosen) ? "the console's tone"
                     : dynamic_cast<const nimb::BellSpeaker*>(chosen)    ? "the terminal's bell"
                                                                      : "none, the page is silent";
  report.Fact("speaker: " + std::string(name) + " (NIMB_SPEAKER=" + setting + ")" +
              (why.empty() ? "" : ": " + why));
}

void CheckPaging(Site& site, CheckReport& report) {
  nimb::StatusFiles status(site.os, site.clock, site.board, site.caller);
  const std::uint8_t pageStatus = status.PageStatus();
  const char* how = pageStatus == 3   ? "at any hour"
                    : pageStatus == 2 ? "paging is off"
                                      : "within the paging hours";
  report.Fact(std::string("paging: the sysop ") +
              (status.SysopAvailable() ? "can be paged now" : "cannot be paged now") + " (" + how +
              ")");
}

}  // namespace

CheckReport CheckBoard(const std::string& boardDir, const std::string& doorDir) {
  CheckReport report;
  std::error_code error;
  const std::filesystem::path door =
      doorDir.empty() ? std::filesystem::path() : std::filesystem::absolute(doorDir, error);
  std::filesystem::current_path(boardDir, error);
  if (error) {
    report.Problem("the board directory " + boardDir + " cannot be entered: " + error.message());
    return report;
  }
  if (!doorDir.empty()) setenv("NIMB_DOORDIR", door.c_str(), 1);
  auto site = std::make_unique<Site>();
  site->board.FindDirectories();
  site->board.Reset();
  site->board.DropFileSetting = site->os.GetEnv("NIMB_DROPFILE").value_or("");
  if (CheckBoardFiles(*site, report)) {
    CheckLogDirectory(*site, "system log",
                      site->board.SystemLogPath.empty() ? site->board.Config.LogFileName.view()
                                                        : site->board.SystemLogPath.view(),
                      report);
    CheckCallerRecord(*site, report);
    CheckLine(*site, report);
    CheckPaging(*site, report);
  }
  CheckDoorFiles(*site, report);
  CheckPagerConfig(*site, report);
  CheckSpeaker(*site, report);
  return report;
}

}  // namespace nimbtool
