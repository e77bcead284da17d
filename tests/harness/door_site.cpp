/*
 * Prepares a board directory and a door directory under one temporary root, starts the door
 * program against them, and tells when an input field is ready for typing. The set-up methods
 * write a description file and let nimbtool turn it into board files; a failing tool run throws.
 * Starting then goes one of two ways: as a child process without a console by default, or inside a
 * tmux pane. Both ways share DoorEnvironment, but they differ in who wins when the test sets the
 * same variable.
 */
#include "harness/door_site.h"

#include <stdexcept>

#include "harness/page_frames.h"

namespace nimb::test {

namespace fs = std::filesystem;

namespace {

// Needs at least two arguments, because the error text names the program and its subcommand. A
// tool ended by a signal counts as failed too, as `exited` is false then.
void RunTool(const std::vector<std::string>& argv) {
  const ProcessResult result = RunProcess(argv);
  if (!result.exited || result.code != 0) {
    throw std::runtime_error(argv.at(0) + " " + argv.at(1) + " failed: " + result.err);
  }
}

}  // namespace

bool FieldReady(const ScreenCells& cells, int cursorColumn, int cursorRow,
                const InputField& field) {
  // Fields count from 1, cells and cursor from 0: the installed reason field at column 12, row 18
  // starts at row 17, column 11, so its first cell is 17 * kTerminalColumns + 11.
  const int row = field.row - 1;
  const int column = field.column - 1;
  if (cursorRow != row || cursorColumn != column) return false;
  for (int i = 0; i < field.length; ++i) {
    const std::size_t at = static_cast<std::size_t>(row * kTerminalColumns + column + i);
    // A single typed character makes the field not ready, as its cell no longer shows the fill. A
    // field reaching past the last cell is never ready.
    if (at >= cells.size() || cells[at].character != field.fill) return false;
  }
  return true;
}

bool FieldReady(const CallerScreen& screen, const InputField& field) {
  return FieldReady(screen.Cells(), screen.CursorColumn(), screen.CursorRow(), field);
}

bool WaitForField(CallerLine& caller, const InputField& field, const Deadline& deadline) {
  return caller.WaitForScreen([&](const CallerScreen& screen) { return FieldReady(screen, field); },
                              deadline);
}

bool WaitForField(TmuxSession& sysop, const InputField& field, const Deadline& deadline) {
  return Eventually(
      [&] {
        // Both are fetched afresh on each try, since the door may still be drawing.
        const auto [column, row] = sysop.Cursor();
        return FieldReady(sysop.Cells(), column, row, field);
      },
      deadline);
}

// Only the door's directory is made here. The board's appears when nimbtool is given its path or
// when a start method needs it.
DoorSite::DoorSite() : root_("zombrel-e2e"), board_(root_ / "board"), door_(root_ / "door") {
  fs::create_directories(door_);
}

void DoorSite::MakeBoard(std::string_view description) {
  // Lies beside the board's directory, not in it, so BoardFiles does not list it.
  const fs::path json = root_ / "board.json";
  WriteFile(json, description);
  RunTool({NIMBTOOL_BINARY, "mkboard", board_.string(), "--from", json.string()});
}

void DoorSite::MakeDropFileBoard(std::string_view kindFlag, std::string_view description) {
  const fs::path json = root_ / "drop-file-board.json";
  WriteFile(json, description);
  RunTool({NIMBTOOL_BINARY, "mkboard", board_.string(), std::string(kindFlag), "--from",
           json.string()});
}

void DoorSite::BuildLanguage(const fs::path& listing, std::string_view ralName) {
  RunTool({NIMBTOOL_BINARY, "ral", "build", listing.string(), (board_ / ralName).string()});
}

void DoorSite::InstallDoor() {
  // Overwrites files of the same name, so it has to run before InstallPageScreens; the other way
  // round, share's screens would replace the test's.
  fs::copy(fs::path(SOURCE_ROOT) / "share", door_,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void DoorSite::InstallPageScreens() {
  WritePageScreens([this](const std::string& name, const std::string& bytes) {
    WriteFile(door_ / "ANSIS" / name, bytes);
  });
}

std::map<std::string, std::string> DoorSite::BoardFiles() const {
  std::map<std::string, std::string> files;
  // Walks the top level only and keys each file by its bare name. Throws when the board's
  // directory does not exist yet.
  for (const auto& entry : fs::directory_iterator(board_)) {
    files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

std::map<std::string, std::string> DoorSite::DoorEnvironment() const {
  return {
      {"NIMB_DRIVE_C", board_.string()}, {"NIMB_DOORDIR", door_.string()}, {"NIMB_SPEAKER", "off"}};
}

std::unique_ptr<ChildProcess> DoorSite::StartDoor(const std::string& line, ProcessOptions options,
                                                  const std::vector<std::string>& arguments) {
  // Replaces a NIMB_COM1 that the options already carry: `line` wins.
  options.env["NIMB_COM1"] = line;
  return StartDoorNamingItsLine(std::move(options), arguments);
}

std::unique_ptr<ChildProcess> DoorSite::StartDoorNamingItsLine(
    ProcessOptions options, const std::vector<std::string>& arguments) {
  // A directory named by the test is taken as it is; only the default one is created.
  if (options.directory.empty()) {
    fs::create_directories(board_);
    options.directory = board_.string();
  }
  // Assignment lets the site's settings win over the test's, while emplace on the next line keeps
  // a NIMB_CONSOLE the test chose and only fills in "none" when there is none.
  for (const auto& [name, value] : DoorEnvironment()) options.env[name] = value;
  options.env.emplace("NIMB_CONSOLE", "none");
  std::vector<std::string> argv{ZOMBREL_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<ChildProcess>(argv, options);
}

std::unique_ptr<ChildProcess> DoorSite::StartDoor(const CallerLine& caller, ProcessOptions options,
                                                  const std::vector<std::string>& arguments) {
  return StartDoor(caller.DoorSetting(), std::move(options), arguments);
}

void DoorSite::StartDoorIn(TmuxSession& sysop, std::map<std::string, std::string> env) {
  StartIn(sysop, {ZOMBREL_BINARY}, std::move(env));
}

void DoorSite::StartIn(TmuxSession& sysop, const std::vector<std::string>& argv,
                       std::map<std::string, std::string> env) {
  fs::create_directories(board_);
  // Unlike StartDoorNamingItsLine, emplace keeps what the caller passed, so a test can override
  // the drive, the door's directory or the speaker here.
  for (const auto& [name, value] : DoorEnvironment()) env.emplace(name, value);
  sysop.Start(argv, board_.string(), env);
}

}  // namespace nimb::test
