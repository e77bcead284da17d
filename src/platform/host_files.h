// Files on the host file system opened with DOS share modes, shared by the POSIX and the
// simulated platform (the simulated one keeps its files in a temporary directory).
#pragma once

#include <string>

#include "platform/os.h"

namespace nimb {

// Opens a host path. Share modes become open-file-description locks: deny-write a shared lock,
// deny-all an exclusive one; a lock that cannot be had fails like a DOS sharing violation.
OpenResult OpenHostFile(const std::string& hostPath, FileAccess access, ShareMode share,
                        Disposition disposition);

int DeleteHostFile(const std::string& hostPath);

// DOS error number for an errno value of an open or delete of `hostPath`.
int DosErrorFromErrno(int error, const std::string& hostPath);

}  // namespace nimb
