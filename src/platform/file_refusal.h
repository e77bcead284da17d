// Why the host refused to open a file, in the sysop's words: of the causes one DOS error number
// stands for (access denied: a permission, a directory in the file's place, another node's
// lock), the one that holds, with the directory or file and its permission where one is the
// cause ("permission denied: user nobody may not create files in /srv/door (mode 0755, owner
// root)").
#pragma once

#include <string>

#include "platform/os.h"

namespace nimb {

// The cause of an open of `hostPath` with `access` and `disposition` that failed with `error`
// (an errno value).
std::string OpenRefusal(int error, const std::string& hostPath, FileAccess access,
                        Disposition disposition);

// Why the door's user could not append to the file at `hostPath`, or create it there when it is
// missing, as the door does with its logs and the caller's record; empty when it could. Looks
// only: nothing is opened or made.
std::string WriteRefusal(const std::string& hostPath);
// The same for reading the file, or creating it when missing (NOPAGE.DAT).
std::string ReadOrCreateRefusal(const std::string& hostPath);

// The causes the open itself finds out after the descriptor was had.
inline constexpr const char* kRefusedDirectory = "a directory, not a file";
inline constexpr const char* kRefusedLocked = "locked: another node or program holds it";

// What a file that is no regular file is, as the reason it is refused ("a FIFO, not a file");
// `mode` is its st_mode.
std::string NotARegularFile(unsigned mode);

// "user nobody" (or "user 1234" without a name): whom the permissions are checked against.
std::string EffectiveUser();

}  // namespace nimb
