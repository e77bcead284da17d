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

#include "harness/caller_line.h"
#include "harness/process.h"
#include "harness/screen_rows.h"
#include "harness/temp_dir.h"
#include "harness/tmux_session.h"

namespace nimb::test {

// Where the installed DIE_ZOMB.CFG (share/) puts the reason field, 1-based, and its fill.
inline constexpr int kReasonColumn = 12;
inline constexpr int kReasonRow = 18;
inline constexpr int kReasonLength = 56;
inline constexpr char kReasonFill = '.';

// True once the reason field is drawn and the cursor waits at its start: from then on the
// door reads what is typed into the field.
bool ReasonFieldReady(const ScreenCells& cells, int cursorColumn, int cursorRow);
bool ReasonFieldReady(const CallerScreen& screen);
// Waits until the caller's or the sysop's screen shows the reason field ready.
bool WaitForReasonField(CallerLine& caller, const Deadline& deadline = Deadline());
bool WaitForReasonField(TmuxSession& sysop, const Deadline& deadline = Deadline());

class DoorSite {
 public:
  DoorSite();

  const std::filesystem::path& Board() const { return board_; }
  const std::filesystem::path& Door() const { return door_; }

  // The board's files from a description as `nimbtool mkboard --from` reads it.
  void MakeBoard(std::string_view description);
  // A language file for the board, built by `nimbtool ral build` from a listing.
  void BuildLanguage(const std::filesystem::path& listing, std::string_view ralName);
  // The door's files as a sysop installs them from share/.
  void InstallDoor();

  std::string BoardFile(std::string_view name) const { return ReadFile(board_ / name); }
  std::string DoorFile(std::string_view name) const { return ReadFile(door_ / name); }
  // Every file of the board directory with its bytes.
  std::map<std::string, std::string> BoardFiles() const;

  // The environment the board gives the door: drive C:, the door's directory, no speaker.
  std::map<std::string, std::string> DoorEnvironment() const;

  // The door with no terminal of the sysop's, the caller on `line` (NIMB_COM1).
  std::unique_ptr<ChildProcess> StartDoor(const std::string& line, ProcessOptions options = {});
  std::unique_ptr<ChildProcess> StartDoor(const CallerLine& caller, ProcessOptions options = {});
  // The door at the sysop's terminal, a tmux pane; `env` is added (NIMB_COM1 for a caller).
  void StartDoorIn(TmuxSession& sysop, std::map<std::string, std::string> env = {});

 private:
  TempDir root_;
  std::filesystem::path board_;
  std::filesystem::path door_;
};

}  // namespace nimb::test
