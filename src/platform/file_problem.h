// How a file the door could not use is named to the sysop: the file's name, the host directory
// it was looked for in and why, with the DOS path the door used in brackets when it lies on a
// mapped drive.
#pragma once

#include <string>
#include <string_view>

#include "support/source_place.h"

namespace nimb {

class Os;
struct OpenResult;

// Why a DOS error number stopped a file: "no such file", "permission denied", ...
std::string DosErrorText(int error);

// The host path of a DOS path, the DOS form of a drive's path following in brackets:
// "/srv/bbs/CONFIG.RA [C:\RA\CONFIG.RA]". A drive with no mapping says so.
std::string SysopPath(Os& os, std::string_view dosPath);

// "ZOMB.LOG in /srv/door: permission denied [C:\DOOR\ZOMB.LOG]".
std::string FileProblem(Os& os, std::string_view dosPath, std::string_view why);
std::string FileProblem(Os& os, std::string_view dosPath, int error);
// For an open that failed: its cause where the platform knows it, else its DOS error's.
std::string FileProblem(Os& os, std::string_view dosPath, const OpenResult& failed);

// Ends the door with run-time failure `error` for the file, naming the file and the cause; the
// failure's place is the caller's.
[[noreturn]] void FailOnFile(Os& os, std::string_view dosPath, int error,
                             SourcePlace where = SourcePlace::Here());
// The same for an open that failed, named with its cause.
[[noreturn]] void FailOnFile(Os& os, std::string_view dosPath, const OpenResult& failed,
                             SourcePlace where = SourcePlace::Here());

}  // namespace nimb
