// Files on the host file system opened with DOS share modes, shared by the POSIX and the
// simulated platform (the simulated one keeps its files in a temporary directory).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/os.h"

namespace nimb {

// Opens a host path. Share modes become open-file-description locks: deny-write a shared lock,
// deny-all an exclusive one; a lock that cannot be had fails like a DOS sharing violation.
//
// Nothing the path names can hold the door: it is opened without blocking (a FIFO with nobody
// at its other end would wait for ever), and what is not a regular file is refused as access
// denied, as a directory is (a FIFO, a device, /dev/zero through a symbolic link), except a
// character device that is only written (a log on /dev/null), which stays without blocking: a
// write it cannot take at once fails. A call that a signal interrupts is made again only while
// `signalled` (the door's termination signal, when given) is 0; a read so interrupted fails.
OpenResult OpenHostFile(const std::string& hostPath, FileAccess access, ShareMode share,
                        Disposition disposition,
                        const volatile std::sig_atomic_t* signalled = nullptr);

int DeleteHostFile(const std::string& hostPath);

// The write(2) that AppendWhole goes through: a test gives one that stops short, as a disk that
// fills up does.
using WriteCall = std::function<ssize_t(int fd, const void* buffer, std::size_t n)>;

// Writes all n bytes to a descriptor opened to append (O_APPEND): the file's writes of a file
// opened with Disposition::CreateOrAppend. When a write fails after part of them went out, the
// file is cut back to where they began, unless its size is no longer what they left (another
// writer appended meanwhile). False when not all went out.
bool AppendWhole(int fd, const void* buffer, std::size_t n, const WriteCall& write = ::write);

// DOS error number for an errno value of an open or delete of `hostPath`.
int DosErrorFromErrno(int error, const std::string& hostPath);

}  // namespace nimb
