// The end-to-end setting of the built program: a board and the door as a sysop sets them up,
// in a temporary directory of the test's own that goes when the test ends.
//   board/   the board's system directory, made by the built nimbtool from a description
//   door/    the door's own directory: what share/ installs (DIE_ZOMB.CFG, ANSIS, ENGLISH.TXT)
// The door starts as the board starts it: in the board's directory, drive C: mapped to it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/caller_line.h"
#include "harness/process.h"
#include "harness/screen_rows.h"
#include "harness/temp_dir.h"
#include "harness/tmux_session.h"

namespace nimb::test {

// An input field as DIE_ZOMB.CFG places it: 1-based column and row, its length and the
// character that fills it while empty, as the terminal shows it.
struct InputField {
  int column;
  int row;
  int length;
  char32_t fill;
};

// The reason field of the installed DIE_ZOMB.CFG (share/).
inline constexpr InputField kInstalledReasonField{12, 18, 56, U'.'};
// The reason and password field of the pager's test configuration (PageConfig): at (10, 20),
// 8 long, filled with CP437 0xFA.
inline constexpr InputField kPageReasonField{10, 20, 8, U'\u00B7'};

// True once `field` is drawn and the cursor waits at its start: from then on the door reads
// what is typed into the field.
bool FieldReady(const ScreenCells& cells, int cursorColumn, int cursorRow,
                const InputField& field = kInstalledReasonField);
bool FieldReady(const CallerScreen& screen, const InputField& field = kInstalledReasonField);
// Waits until the caller's or the sysop's screen shows `field` ready.
bool WaitForField(CallerLine& caller, const InputField& field,
                  const Deadline& deadline = Deadline());
bool WaitForField(TmuxSession& sysop, const InputField& field,
                  const Deadline& deadline = Deadline());
// The same for the installed reason field.
inline bool WaitForReasonField(CallerLine& caller, const Deadline& deadline = Deadline()) {
  return WaitForField(caller, kInstalledReasonField, deadline);
}
inline bool WaitForReasonField(TmuxSession& sysop, const Deadline& deadline = Deadline()) {
  return WaitForField(sysop, kInstalledReasonField, deadline);
}

// A one-line RemoteAccess board with a remote ANSI caller, Jane Caller, on COM1 and node 2; the
// system log RA.LOG in the board's directory.
inline constexpr const char* kRemoteCallerBoard = R"({
  "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
  "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200, "Attribute1": 8},
  "dorinfo": {"ComPort": 1},
  "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
})";

class DoorSite {
 public:
  DoorSite();

  const std::filesystem::path& Board() const { return board_; }
  const std::filesystem::path& Door() const { return door_; }

  // The board's files from a description as `nimbtool mkboard --from` reads it.
  void MakeBoard(std::string_view description);
  // A board of today's kind: only the drop file `nimbtool mkboard` writes with `kindFlag`
  // (--door32, --doorsys, --dorinfo) from a description of its caller.
  void MakeDropFileBoard(std::string_view kindFlag, std::string_view description);
  // A language file for the board, built by `nimbtool ral build` from a listing.
  void BuildLanguage(const std::filesystem::path& listing, std::string_view ralName);
  // The door's files as a sysop installs them from share/.
  void InstallDoor();
  // The page's test screens (page_frames.h) in the door's ANSIS, over share's.
  void InstallPageScreens();

  std::string BoardFile(std::string_view name) const { return ReadFile(board_ / name); }
  std::string DoorFile(std::string_view name) const { return ReadFile(door_ / name); }
  // Every file of the board directory with its bytes.
  std::map<std::string, std::string> BoardFiles() const;

  // The environment the board gives the door: drive C:, the door's directory, no speaker.
  std::map<std::string, std::string> DoorEnvironment() const;

  // The door with no terminal of the sysop's, the caller on `line` (NIMB_COM1); `arguments`
  // are what the board's menu line passes.
  std::unique_ptr<ChildProcess> StartDoor(const std::string& line, ProcessOptions options = {},
                                          const std::vector<std::string>& arguments = {});
  std::unique_ptr<ChildProcess> StartDoor(const CallerLine& caller, ProcessOptions options = {},
                                          const std::vector<std::string>& arguments = {});
  // The door with no terminal of the sysop's and no NIMB_COM<n>, as a board of today's starts
  // it: the line is named in its drop file or by `arguments` (--line); in the board's directory
  // unless `options` names another.
  std::unique_ptr<ChildProcess> StartDoorNamingItsLine(
      ProcessOptions options = {}, const std::vector<std::string>& arguments = {});
  // The door at the sysop's terminal, a tmux pane; `env` is added (NIMB_COM1 for a caller).
  void StartDoorIn(TmuxSession& sysop, std::map<std::string, std::string> env = {});
  // The same for a program that starts the door itself (a shell that opens its line first).
  void StartIn(TmuxSession& sysop, const std::vector<std::string>& argv,
               std::map<std::string, std::string> env = {});

 private:
  TempDir root_;
  std::filesystem::path board_;
  std::filesystem::path door_;
};

}  // namespace nimb::test
