// How the door finds the board it runs on, before and while it starts: CONFIG.RA in the current
// directory or in the directory RA names; without it, a drop file in the start directory
// (DOOR32.SYS, DOOR.SYS, then DORINFO1.DEF, letter case ignored), or the one the drop-file
// setting names, which skips the CONFIG.RA search. The program asks early for the caller's
// line that DOOR32.SYS names (before the sysop's terminal is chosen); the door's start reads
// the board as a whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/drop_files.h"
#include "support/short_str.h"

namespace nimb {

class Os;

struct BoardPlace {
  enum class Found {
    kRemoteAccess,     // CONFIG.RA is there
    kDropFile,         // `kind` at `path`
    kUnknownDropFile,  // the file named has a name the door does not know (`path`)
    kNone,             // no board, or the drop file named is not there
  };
  Found found = Found::kNone;
  DropFileKind kind = DropFileKind::Door32;
  ShortStr path = ShortStr::WithCapacity(255);  // the drop file, DOS form
};

// Where the board is. `startDir` (BoardConfig::StartDir) ends in a backslash; `dropFileSetting`
// is a host path or empty.
BoardPlace FindBoard(Os& os, const ShortStr& startDir, const std::string& dropFileSetting);
// The same before the door starts, from the current directory as the start directory.
BoardPlace FindBoardFromHere(Os& os, const std::string& dropFileSetting);

// The whole of a file the door reads at start-up (a drop file, nimb.toml), bounded so that a
// wrong file cannot fill the memory: the text, or nullopt and the DOS error of the open (or
// kDosReadError for a file too large); `readFailed` for a read that failed once open.
struct StartFile {
  std::optional<std::string> text;
  int error = 0;
  std::string cause;  // the open's cause, where the platform knows it (OpenResult::cause)
  bool readFailed = false;
};
StartFile ReadStartFile(Os& os, std::string_view dosPath);

// The caller DOOR32.SYS names, looked for as the door's start will look (the current directory
// is the start directory). nullopt when the board is another or the file cannot be used: the
// start then says why, as it does for every board.
std::optional<DropFileCaller> PeekDoor32(Os& os, const std::string& dropFileSetting);

}  // namespace nimb
