// How the door finds the board it runs on, before and while it starts: CONFIG.RA in the current
// directory or in the directory RA names; without it, a drop file that an argument of the
// board's menu line names (a board passes its path, as "%f" or "{dropFilePath}"), else one in
// the start directory (DOOR32.SYS, DOOR.SYS, then DORINFO1.DEF, letter case ignored); or the one
// the drop-file setting names, which skips the CONFIG.RA search. The program asks early for the
// caller's line that DOOR32.SYS names (before the sysop's terminal is chosen); the door's start
// reads the board as a whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The argument of the command line that named the drop file; empty for another place.
  std::string argument;
};

// The drop file a file's name says, letter case ignored: DOOR32.SYS, DOOR.SYS or DORINFOn.DEF
// (any node n); nullopt for another name. `name` may be a path (its last part counts).
std::optional<DropFileKind> DropFileKindNamed(std::string_view name);
// The directory the environment variable RA names, with a trailing backslash; empty when RA is
// not set. A host path in it is taken through its DOS form, whose spelling then stands for it
// where the door upper-cases a path below it.
ShortStr RaDirectory(Os& os);

// Where the board is. `startDir` (BoardConfig::StartDir) ends in a backslash; `dropFileSetting`
// is a host path or empty; `dropFileArguments` are the command line's arguments that name a drop
// file (host paths), the first of them that is there taken when there is no CONFIG.RA.
BoardPlace FindBoard(Os& os, const ShortStr& startDir, const std::string& dropFileSetting,
                     const std::vector<std::string>& dropFileArguments = {});
// The same before the door starts, from the current directory as the start directory.
BoardPlace FindBoardFromHere(Os& os, const std::string& dropFileSetting,
                             const std::vector<std::string>& dropFileArguments = {});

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
std::optional<DropFileCaller> PeekDoor32(Os& os, const std::string& dropFileSetting,
                                         const std::vector<std::string>& dropFileArguments = {});

}  // namespace nimb
