/*
 * Runs the door's own readers against a board directory and a door directory on the real machine,
 * and turns what they find, print or throw into the lines of one report. CheckBoard enters the
 * board directory, builds a Site whose Os and output keep messages instead of showing them, and
 * has the board detected. The system log, caller, line, charset and paging checks depend on that
 * detection and are skipped when it fails; the door's files, its configuration and the speaker are
 * checked either way. The caller's record is read before the line and paging checks, which use it.
 */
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
#include "platform/caller_charset.h"
#include "platform/file_problem.h"
#include "platform/file_refusal.h"
#include "platform/posix/alsa_speaker.h"
#include "platform/posix/bell_speaker.h"
#include "platform/posix/console_speaker.h"
#include "platform/posix/named_line.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_os.h"
#include "platform/posix/speaker_choice.h"
#include "support/cp437.h"
#include "support/failures.h"
#include "support/text.h"
#include "support/text_output.h"
#include "templates.h"

namespace nimbtool {

namespace {

using nimb::ShortStr;

// The real Os, with the diagnostics the door would write to stderr kept for the report.
class CheckOs final : public nimb::Os {
 public:
  // Paths, environment and file calls go unchanged to the real PosixOs, so drives and files
  // resolve as they do for the door; signals, diagnostics, program starts and the sysop terminal
  // are answered here instead.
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
  // Reports no signal, and the flag below stays 0 because nothing in this class sets it, so a
  // reader that polls either one carries on.
  int PendingSignal() override { return 0; }
  const volatile std::sig_atomic_t& PendingSignalFlag() const override { return noSignal_; }
  // Copies the text, since the view may not outlive the call and the report is put together later.
  void WriteDiagnostic(std::string_view utf8Line) override { said.emplace_back(utf8Line); }
  // The check starts nothing.
  int RunProgram(const std::vector<std::string>&, bool, const nimb::ProgramEnvironment&) override {
    return -1;
  }
  // Answers no even when the check itself is run in a terminal.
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
  // Alerts join the ordinary lines in one list, so the report shows both in the order they were
  // written.
  void WriteAlert(std::string_view line) override { Keep(line); }
  std::vector<std::string> shown;

 private:
  // Makes at most one entry of each call: the text becomes UTF-8, loses its trailing line ends and
  // then its leading spaces. "  No board\r\n" is kept as "No board"; a line break inside the text
  // stays where it is.
  void Keep(std::string_view text) {
    std::string line = nimb::Cp437ToUtf8(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // An empty or all-space line gives npos here and is dropped. Without the test below,
    // substr(npos) would throw.
    const auto start = line.find_first_not_of(' ');
    if (start != std::string::npos) shown.push_back(line.substr(start));
  }
};

// Everything the door's readers need, on the real machine.
struct Site {
  // Members are built in the order declared, and the later ones take the earlier ones as
  // arguments: notes needs os, board needs os, out and notes, and caller needs all of them. Moving
  // one up past something it uses would hand over an object not yet built.
  CheckOs os;
  CheckOutput out;
  nimb::PosixClock clock;
  nimb::SysopNotes notes{os};
  nimb::BoardConfig board{os, out, notes};
  nimb::CallerRecord caller{os, clock, board, out, notes};
  std::string unmappedDrives;  // the letters already reported

  // What the door showed and explained since the last call, a line each.
  std::vector<std::string> Said() {
    // Screen lines come first and diagnostics after them, each group in its own order; how the two
    // were interleaved is not kept.
    std::vector<std::string> said = std::move(out.shown);
    said.insert(said.end(), os.said.begin(), os.said.end());
    // A moved-from vector has no promised content, so it is cleared explicitly. Clearing both
    // lists keeps these messages from turning up again under a later problem.
    out.shown.clear();
    os.said.clear();
    return said;
  }
  // The same with the run-time failure that ended the door.
  std::vector<std::string> SaidWith(const nimb::RuntimeFailure& failure) {
    // The failure goes last, after the messages that led up to it.
    std::vector<std::string> said = Said();
    said.push_back(FailureText(failure));
    return said;
  }

  // "runtime error N: what failed", as the door's diagnostics name it.
  static std::string FailureText(const nimb::RuntimeFailure& failure) {
    // A failure numbered 5 with the cause "X" reads "runtime error 5: X"; with an empty cause the
    // colon is left out too.
    return "runtime error " + std::to_string(failure.number()) +
           (failure.cause().empty() ? "" : ": " + failure.cause());
  }
};

// The high part is printed in decimal and the low byte as two hex digits, so 0x0250 gives "2.50".
// The longest result for a 32-bit number is eight digits, a point and two digits, which fits the
// buffer with its terminator.
std::string Version(unsigned number) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02X", number >> 8, number & 0xFF);
  return text;
}

// A path of the board's files that names a drive the door cannot map is a mistake: the door
// would look for the file under its DOS name.
bool CheckDrive(Site& site, std::string_view what, std::string_view dosPath, CheckReport& report) {
  // A path without a drive letter, or one too short to have it, needs no mapping and passes.
  if (dosPath.size() < 2 || dosPath[1] != ':') return true;
  // HostPath giving the path back unchanged is taken as the sign that the drive has no mapping;
  // any other result passes.
  if (site.os.HostPath(dosPath) != dosPath) return true;
  // Upper case, so that c: and C: count as one drive in unmappedDrives and in the variable's name
  // below.
  const char drive = nimb::UpCaseChar(dosPath[0]);
  // A drive is named once; the door's other paths on it fail the same way.
  if (site.unmappedDrives.find(drive) != std::string::npos) return false;
  // Remembered for the whole Site: a second path on the drive still returns false, so its caller
  // skips the follow-up tests, but adds no second problem.
  site.unmappedDrives += drive;
  report.Problem(std::string(what) + " " + std::string(dosPath) + " is on drive " + drive +
                 ":, which is not mapped: set NIMB_DRIVE_" + drive + " to its host directory");
  return false;
}

// A file the door appends to (or creates), or reads (or creates) when `readOnly`, must let the
// user the check runs as do so; `otherwise` says what happens to the door when it cannot.
void CheckAccess(Site& site, std::string_view dosPath, bool readOnly, std::string_view otherwise,
                 CheckReport& report) {
  const std::string host = site.os.HostPath(dosPath);
  // An empty string means the access is granted; otherwise it holds the reason, which goes into
  // the problem line.
  const std::string refused = readOnly ? nimb::ReadOrCreateRefusal(host) : nimb::WriteRefusal(host);
  if (refused.empty()) return;
  report.Problem(nimb::FileProblem(site.os, dosPath, refused) + "; " + std::string(otherwise));
}

// Three tests, each reached when the one before it passes: the drive is mapped, the parent
// directory exists, the file can be written. One cause therefore gives one problem rather than a
// chain of them.
void CheckLogDirectory(Site& site, std::string_view what, std::string_view dosPath,
                       std::string_view otherwise, CheckReport& report) {
  if (!CheckDrive(site, what, dosPath, report)) return;
  const std::filesystem::path host = site.os.HostPath(dosPath);
  report.Fact(std::string(what) + ": " + host.string());
  std::error_code error;
  // The overload with an error code does not throw: a parent that is missing or cannot be examined
  // gives false and is reported like a missing one.
  if (!std::filesystem::is_directory(host.parent_path(), error)) {
    report.Problem(std::string(what) + " " + host.string() + ": its directory is not there");
    return;
  }
  CheckAccess(site, dosPath, false, otherwise, report);
}

// The board as the door detects it; false when the door would stop there.
bool CheckBoardFiles(Site& site, CheckReport& report) {
  nimb::BoardConfig& board = site.board;
  try {
    board.DetectBoard();
  } catch (const nimb::DoorExit&) {
    // The exception itself is not read here; the explanation is what the door wrote before
    // throwing, taken from the Site. Its lines together count as one problem.
    report.Problem(site.Said());
    return false;
  } catch (const nimb::RuntimeFailure& failure) {
    // A run-time failure brings its own number and cause, so these are added to whatever was said
    // before it.
    report.Problem(site.SaidWith(failure));
    return false;
  }
  if (board.BbsDetectState == nimb::kBoardRemoteAccess) {
    report.Fact("board: RemoteAccess, CONFIG.RA version " + Version(board.Config.Version) +
                ", system directory " + std::string(board.Config.SystemPath.view()));
    // The result is not needed: the check goes on, and the letter is now noted, so later paths on
    // the same drive stay silent.
    CheckDrive(site, "CONFIG.RA's system directory", board.Config.SystemPath.view(), report);
    if (!board.ModemLoaded) report.Fact("MODEM.RA: not found, the door goes on without it");
  } else {
    report.Fact("board: a board of today's kind, drop file " +
                site.os.HostPath(board.DropFilePath.view()) + ", settings from nimb.toml");
    if (!board.FallbackNote.empty()) report.Warning(board.FallbackNote);
  }
  // Detection succeeded, so what was said on the way is information, not a mistake. Taking it out
  // here also keeps it away from the problems of CheckCallerRecord.
  for (const std::string& note : site.Said()) report.Fact("the door says: " + note);
  return true;
}

// Fills site.caller from the parsed drop file when there is one, else from EXITINFO.BBS. It must
// run before CheckLine, which asks the record for the port and for a local caller, and before
// CheckPaging, which hands it to StatusFiles.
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
  // Tested before reading, so a missing record gets advice about the board's setup.
  if (!site.os.FileExists(path)) {
    report.Problem("EXITINFO.BBS is not at " + host +
                   ": the board must write the caller's record there before it starts the door");
    return;
  }
  try {
    // The fact is reported once both reads have succeeded; a throw from either goes to the
    // handlers below and leaves out the write test as well.
    site.caller.ReadExitInfo();
    site.caller.ReadDoorInfo();
    report.Fact("caller's record: EXITINFO.BBS from " + host + " (" +
                nimb::Cp437ToUtf8(site.caller.Record.UserName.view()) + ")");
    CheckAccess(site, path, false, "the caller's record cannot be written back for the board",
                report);
  } catch (const nimb::DoorExit&) {
    report.Problem(site.Said());
  } catch (const nimb::RuntimeFailure& failure) {
    report.Problem(site.SaidWith(failure));
  }
}

// A device the door would open by its path: there, a terminal or serial device, and open to
// this user for reading and writing.
void CheckDevice(const std::string& origin, const std::string& path, CheckReport& report) {
  // The tests stop at the first that fails, so a device gives one problem at most. stat follows
  // symbolic links, so a link is judged by the device it points to. Nothing here opens the device,
  // which leaves the state of a serial line alone.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    report.Problem(origin + ": no such device: name the caller's serial or pty device");
  } else if (!S_ISCHR(info.st_mode)) {
    report.Problem(origin + ": not a terminal or serial device");
  } else if (access(path.c_str(), R_OK | W_OK) != 0) {
    // access tests with the real user id, that is, the user who runs the check.
    report.Problem(origin + ": permission denied: give the door's user access (the dialout group)");
  }
}

// The line as a setting names it, in plain words.
std::string LineWords(const nimb::LineSetting& setting) {
  const bool telnet = setting.kind == nimb::LineKind::kTelnet;
  switch (setting.kind) {
    case nimb::LineKind::kDevice:
      return "the device " + setting.path;
    case nimb::LineKind::kTelnet:
    case nimb::LineKind::kRawSocket:
      // With a board address the door makes the connection itself; without one it uses a socket it
      // inherits by number. A telnet setting on descriptor 5 reads "descriptor 5, a socket the
      // board must leave open (telnet)".
      if (setting.board) {
        return "a connection to the board's port " + setting.board->Text() +
               (telnet ? " (telnet)" : " (the bytes as they are)");
      }
      return "descriptor " + std::to_string(setting.fd) + ", a socket the board must leave open" +
             (telnet ? " (telnet)" : " (the bytes as they are)");
    case nimb::LineKind::kStdio:
      return "the door's standard input and output";
    // Leaves the switch for the return after it, which also serves a value outside the
    // enumerators.
    case nimb::LineKind::kNone:
      break;
  }
  return "none";
}

// The caller's line as the door will take it: the command line's --line, else the handle of
// DOOR32.SYS, else NIMB_COM<n> for the drop file's COM port. A board of today's kind that names
// no line the door can use (DOOR.SYS's COM1: with no setting) would fall back to /dev/ttyS<n-1>.
void CheckLine(Site& site, const CheckCommandLine& commandLine, CheckReport& report) {
  const auto& drop = site.board.Drop;
  const bool door32 = drop && drop->kind == nimb::DropFileKind::Door32;
  // Decided before the command line is looked at, so a local DOOR32.SYS wins over --line.
  if (door32 && drop->connection == nimb::CallerConnection::Local) {
    report.Fact("line: a local caller (DOOR32.SYS comm type 0), at the sysop's keyboard");
    return;
  }
  const int port = site.caller.ComPortNumber;
  // For other boards port 0 means a local caller, and without a drop file the caller's record can
  // say so too. DOOR32.SYS is left out because it carries a handle: its remote caller goes on to
  // the next step even with port 0.
  if (!door32 && (port == 0 || (!drop && site.caller.LocalCaller()))) {
    report.Fact("line: a local caller, at the sysop's keyboard");
    return;
  }
  if (commandLine.line.empty() && door32) {
    report.Fact("line: descriptor " + std::to_string(drop->handle) +
                " from DOOR32.SYS, which the board must leave open for the door");
    return;
  }
  const auto env = [&site](std::string_view name) { return site.os.GetEnv(name); };
  // COM ports count from 1 and LineForPort from 0, so COM1 is passed as 0. Port 0 cannot reach it
  // as -1: the returns above leave a DOOR32.SYS caller here only with --line given, and stop other
  // callers with port 0.
  const nimb::PortLine line = commandLine.line.empty() ? nimb::LineForPort(port - 1, env)
                                                       : nimb::LineFromOption(commandLine.line);
  // No setting means the text could not be turned into a line; origin says where it came from and
  // problem says why.
  if (!line.setting) {
    report.Problem(line.origin + ": " + line.problem);
    return;
  }
  report.Fact("line: " + LineWords(*line.setting) + " (" + line.origin + ")");
  // True when neither the option nor the port's variable was given, so the setting above is
  // LineForPort's own fallback.
  const bool defaulted = commandLine.line.empty() && !env(nimb::LineVariable(port - 1));
  // With a drop file the fallback device is a mistake even if it exists, so CheckDevice is not
  // asked. Without a drop file the fallback is accepted and tested below like a device named by a
  // setting.
  if (drop && defaulted) {
    report.Problem(std::string(nimb::DropFileName(drop->kind)) + " names COM" +
                   std::to_string(port) + " and neither --line nor " +
                   nimb::LineVariable(port - 1) +
                   " says where the caller is, so the door would "
                   "open " +
                   line.setting->path +
                   ": a board that runs doors on the standard "
                   "streams passes --line stdio, a telnet board --line fd:N");
    return;
  }
  // Sockets and the standard streams are reported above but not probed; a device path is the one
  // kind tested here.
  if (line.setting->kind == nimb::LineKind::kDevice && !line.setting->path.empty()) {
    CheckDevice(line.origin, line.setting->path, report);
  }
}

// The caller's character set: --charset, else NIMB_CHARSET, else CP437.
void CheckCharset(Site& site, const CheckCommandLine& commandLine, CheckReport& report) {
  if (!commandLine.charset.empty()) {
    report.Fact("charset: " + commandLine.charset + " (--charset)");
    return;
  }
  const auto value = site.os.GetEnv("NIMB_CHARSET");
  // A variable set to nothing counts as not set.
  if (!value || value->empty()) {
    report.Fact("charset: cp437 (NIMB_CHARSET is not set)");
  } else if (nimb::ParseCallerCharset(*value)) {
    report.Fact("charset: " + *value + " (NIMB_CHARSET)");
  } else {
    report.Problem("NIMB_CHARSET=" + *value +
                   ": unknown character set (cp437 or utf-8); the door would take cp437");
  }
}

// Needs no detected board, just the DoorDir that FindDirectories settled, so CheckBoard calls it
// even after a failed detection. File names are appended to DoorDir directly, so it must end with
// its separator.
void CheckDoorFiles(Site& site, CheckReport& report) {
  const ShortStr& doorDir = site.board.DoorDir;
  report.Fact("door directory: " + site.os.HostPath(doorDir.view()) +
              (site.board.DoorDirFromSetting ? " (NIMB_DOORDIR)" : " (the program's own)"));
  // The joined path is a temporary that lives until the call returns. Its view may be passed along
  // like this, but must not be stored for later.
  CheckLogDirectory(site, "door log ZOMB.LOG", (doorDir + "ZOMB.LOG").view(),
                    "the door ends with run-time error 5 at the first line of its log", report);
  CheckAccess(site, (doorDir + "NOPAGE.DAT").view(), true,
              "the door ends with run-time error 5 when it reads the no-page list", report);
  // Each missing file is a problem of its own, here and in the frame loops below, so the problem
  // count grows by one per file.
  for (const char* screen : {"ZOMBAIN", "NOTNOW", "NOTHERE", "PASSWD", "RIGHT"}) {
    const ShortStr path = doorDir + "ANSIS\\" + screen + ".ANS";
    if (!site.os.FileExists(path.view())) {
      report.Problem("the screen " + site.os.HostPath(path.view()) + " is missing");
    }
  }
  int frames = 0;
  // Frames are numbered from 1 up to and including set.frames. The outer counter advances in the
  // same step, whether or not the file exists, and so ends as the number looked for.
  for (const zombrel::FrameSet& set : zombrel::kStoredSets) {
    for (int frame = 1; frame <= set.frames; ++frame, ++frames) {
      const ShortStr path = zombrel::FramePath(doorDir, set.set, frame);
      if (!site.os.FileExists(path.view())) {
        report.Problem("the frame " + site.os.HostPath(path.view()) + " is missing");
      }
    }
  }
  // The final sets are a closed range of set numbers, and the number of frames is asked for each
  // set separately.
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

// The two totals serve the wording of the problem on a short file; where the file really ends is
// found by ReadPagerConfigFrom.
constexpr int kConfigValues = 28;
constexpr int kConfigValuesWithoutEmergency = 11;

// The sample's password is in every copy of the sample: whoever has read it may page the sysop
// at any hour.
void CheckEmergencyPassword(Site& site, const zombrel::PagerConfig& config, const std::string& host,
                            CheckReport& report) {
  // TemplateDir gives a host path, while Open and the reader take DOS paths.
  const std::string samplePath = site.os.DosForm((TemplateDir() / "DIE_ZOMB.CFG").string());
  nimb::OpenResult sample =
      site.os.Open(samplePath, nimb::FileAccess::Read, nimb::ShareMode::DenyNone,
                   nimb::Disposition::OpenExisting);
  // Without a sample to compare with there is nothing to say about the password. A sample that
  // cannot be parsed is passed over the same way below, as it is no mistake of this board.
  if (!sample) return;
  try {
    const zombrel::PagerConfig samples =
        zombrel::ReadPagerConfigFrom(*sample.file, site.os, samplePath);
    // Case is ignored, so a password that differs from the sample's in capitals alone still draws
    // the warning.
    if (!nimb::EqualIgnoringCase(config.EmergencyPassword.view(),
                                 samples.EmergencyPassword.view())) {
      return;
    }
  } catch (const nimb::RuntimeFailure&) {
    return;
  }
  // A warning adds a line but leaves report.problems as it was.
  report.Warning("the emergency password in " + host + " is still the sample's (" +
                 nimb::Cp437ToUtf8(config.EmergencyPassword.view()) +
                 "): anyone who has read the sample can page at any hour; set one of your own on "
                 "line 25");
}

void CheckPagerConfig(Site& site, CheckReport& report) {
  const ShortStr path = site.board.DoorDir + "DIE_ZOMB.CFG";
  const std::string host = site.os.HostPath(path.view());
  nimb::OpenResult opened =
      site.os.Open(path.view(), nimb::FileAccess::Read, nimb::ShareMode::DenyNone,
                   nimb::Disposition::OpenExisting);
  if (!opened) {
    report.Problem(zombrel::MissingConfigAdvice(site.os, site.board));
    return;
  }
  try {
    // Stays 0 when the file is complete; otherwise the reader sets it to the first line that is
    // not there.
    int firstMissing = 0;
    const zombrel::PagerConfig config =
        zombrel::ReadPagerConfigFrom(*opened.file, site.os, path.view(), &firstMissing);
    const bool emergency = nimb::UpCaseChar(config.EmergencyEnabled) != 'N';
    if (firstMissing != 0) {
      report.Problem(host + " is short: it ends before line " + std::to_string(firstMissing) +
                     " of " +
                     std::to_string(emergency ? kConfigValues : kConfigValuesWithoutEmergency) +
                     "; the door takes 0 for the values it lacks");
      // Stops here, as the remarks below would otherwise judge values the file does not hold.
      return;
    }
    report.Fact("DIE_ZOMB.CFG: page mode " + std::string(1, config.PageMode) + ", a tone of " +
                std::to_string(config.ToneHz) + " Hz for " + std::to_string(config.FrameDelayMs) +
                " ms per frame, the emergency page " + (emergency ? "offered" : "not offered"));
    // The length the door really uses, which can be less than the file asks for. The last column
    // named below is column + length - 1: a field of 21 from column 60 ends at 80.
    const int length = zombrel::FieldLengthOf(config);
    if (config.InputLength > length) {
      const int column = zombrel::FieldColumnOf(config);
      report.Warning("DIE_ZOMB.CFG line 8: a field " + std::to_string(config.InputLength) +
                     " long from column " + std::to_string(config.ReasonColumn) +
                     " (line 1) runs past its row; the door holds the reason and the password "
                     "to " +
                     std::to_string(length) + " characters, columns " + std::to_string(column) +
                     " to " + std::to_string(column + length - 1));
    }
    // With the emergency page off, the password is not compared.
    if (emergency) CheckEmergencyPassword(site, config, host, report);
  } catch (const nimb::RuntimeFailure& failure) {
    report.Problem(Site::FailureText(failure));
  }
}

void CheckSpeaker(Site& site, CheckReport& report) {
  const std::string setting = site.os.GetEnv("NIMB_SPEAKER").value_or("auto");
  // The part before the first colon, or the whole setting when there is none, since substr takes
  // npos as "to the end". From "wav:/tmp/a.wav" the kind becomes "WAV" and the file name starts at
  // index 4.
  std::string kind = setting.substr(0, setting.find(':'));
  for (char& c : kind) c = nimb::UpCaseChar(c);
  // Answered from the setting alone, before MakeSpeaker, so the check does not make a WAV speaker.
  if (kind == "WAV") {
    report.Fact("speaker: the tones go to the WAV file " + setting.substr(4));
    return;
  }
  std::string why;
  // The check's own standard output stands in for the door's: piped into a file, it leaves no
  // terminal to offer, and the answer can differ from the one in a terminal.
  const int terminal = isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
  // Makes a real speaker to learn which kind this machine gives, and drops it on return. The
  // callback overwrites why, so the last line said is the one reported.
  const auto speaker = nimb::MakeSpeaker(setting, site.clock, terminal, {},
                                         [&why](std::string_view line) { why = line; });
  const nimb::Speaker* chosen = speaker.get();
  // dynamic_cast of a null pointer gives null, so having no speaker falls through to the last
  // text, as does a type not tested for.
  const char* name = dynamic_cast<const nimb::AlsaSpeaker*>(chosen)      ? "ALSA"
                     : dynamic_cast<const nimb::ConsoleSpeaker*>(chosen) ? "the console's tone"
                     : dynamic_cast<const nimb::BellSpeaker*>(chosen)    ? "the terminal's bell"
                                                                      : "none, the page is silent";
  report.Fact("speaker: " + std::string(name) + " (NIMB_SPEAKER=" + setting + ")" +
              (why.empty() ? "" : ": " + why));
}

void CheckPaging(Site& site, CheckReport& report) {
  nimb::StatusFiles status(site.os, site.clock, site.board, site.caller, site.notes);
  // Asked through the door's own StatusFiles, so the answer holds for the moment the check runs.
  const std::uint8_t pageStatus = status.PageStatus();
  const int weekday = site.clock.Now().weekday;
  // Brings any weekday number into 0 to 6 before it is used as an index: 7 gives 0, and -1, whose
  // remainder in C++ is -1, gives 6.
  const bool allDay = site.board.PagingAllDay[static_cast<std::size_t>(((weekday % 7) + 7) % 7)];
  // Status 3 and 2 settle the matter whatever the day is; the entry for today counts for the other
  // values alone.
  const char* how = pageStatus == 3   ? "at any hour"
                    : pageStatus == 2 ? "paging is off"
                    : allDay          ? "at any hour today: nimb.toml gives no paging hours for it"
                                      : "within the paging hours";
  report.Fact(std::string("paging: the sysop ") +
              (status.SysopAvailable() ? "can be paged now" : "cannot be paged now") + " (" + how +
              ")");
}

}  // namespace

CheckReport CheckBoard(const std::string& boardDir, const std::string& doorDir,
                       const CheckCommandLine& commandLine) {
  CheckReport report;
  std::error_code error;
  // Made absolute before the change of directory below; afterwards a relative "door" would be
  // looked for inside the board directory.
  const std::filesystem::path door =
      doorDir.empty() ? std::filesystem::path() : std::filesystem::absolute(doorDir, error);
  std::filesystem::current_path(boardDir, error);
  if (error) {
    report.Problem("the board directory " + boardDir + " cannot be entered: " + error.message());
    return report;
  }
  // Must come before FindDirectories, which settles the door directory. The last argument replaces
  // a value already in the environment, so the caller's doorDir wins.
  if (!doorDir.empty()) setenv("NIMB_DOORDIR", door.c_str(), 1);
  auto site = std::make_unique<Site>();
  site->board.FindDirectories();
  site->board.Reset();
  // Must be set before CheckBoardFiles starts the detection. The option wins over the variable,
  // and the setting is empty when neither is given.
  site->board.DropFileSetting = !commandLine.dropFile.empty()
                                    ? commandLine.dropFile
                                    : site->os.GetEnv("NIMB_DROPFILE").value_or("");
  if (CheckBoardFiles(*site, report)) {
    // A system log path of the board's own goes first; the log name from the configuration stands
    // in when that is empty.
    CheckLogDirectory(*site, "system log",
                      site->board.SystemLogPath.empty() ? site->board.Config.LogFileName.view()
                                                        : site->board.SystemLogPath.view(),
                      "every line of the system log is lost", report);
    CheckCallerRecord(*site, report);
    CheckLine(*site, commandLine, report);
    CheckCharset(*site, commandLine, report);
    CheckPaging(*site, report);
  }
  CheckDoorFiles(*site, report);
  CheckPagerConfig(*site, report);
  CheckSpeaker(*site, report);
  return report;
}

}  // namespace nimbtool
