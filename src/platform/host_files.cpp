#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_refusal.h"

namespace nimb {

namespace {

// Whether a call that failed with `error` may be made again: after a signal's interruption, not
// once the door has a termination signal to act on.
bool Retry(int error, const volatile std::sig_atomic_t* signalled) {
  return error == EINTR && (signalled == nullptr || *signalled == 0);
}

class HostFile final : public File {
 public:
  // `append`: opened to append (O_APPEND), each write lands whole or not at all. A read or an
  // open interrupted by a signal is made again until `signalled` says the door must act on one.
  HostFile(int fd, bool append, const volatile std::sig_atomic_t* signalled)
      : fd_(fd), append_(append), signalled_(signalled) {}
  ~HostFile() override { Close(); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  long Read(void* buffer, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = read(fd_, static_cast<char*>(buffer) + done, n - done);
      if (got < 0 && Retry(errno, signalled_)) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
  }

  bool Write(const void* buffer, std::size_t n) override {
    if (append_) return AppendWhole(fd_, buffer, n);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t put = write(fd_, static_cast<const char*>(buffer) + done, n - done);
      // Made again whatever the signal: a write to a file is interrupted only before it has
      // begun (the rest of a part written is not), and the caller's record on its way back at
      // the end of a signalled door must land.
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += static_cast<std::size_t>(put);
    }
    return true;
  }

  bool Seek(std::uint64_t position) override {
    return lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
  }

  // A failed fstat gives 0, the same as an empty file.
  std::uint64_t Size() override {
    struct stat info {};
    return fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  }

  bool Close() override {
    if (fd_ < 0) return true;
    // Linux has closed the descriptor even when close() is interrupted: it is not retried.
    const bool closed = close(fd_) == 0 || errno == EINTR;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
  bool append_;
  const volatile std::sig_atomic_t* signalled_;
};

int OpenFlags(FileAccess access, Disposition disposition) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (access) {
    case FileAccess::Read:
      flags |= O_RDONLY;
      break;
    case FileAccess::Write:
      flags |= O_WRONLY;
      break;
    case FileAccess::ReadWrite:
      flags |= O_RDWR;
      break;
  }
  switch (disposition) {
    case Disposition::OpenExisting:
      break;
    case Disposition::CreateOrAppend:
      flags |= O_CREAT | O_APPEND;
      break;
    case Disposition::CreateTruncate:
      flags |= O_CREAT;  // truncated once the lock is held (OpenHostFile)
      break;
  }
  return flags;
}

// Takes the lock a share mode stands for; false when another holder denies it.
bool LockForShareMode(int fd, FileAccess access, ShareMode share) {
  short type;
  if (share == ShareMode::DenyWrite) {
    // A shared lock needs read access; a writer denying writing takes an exclusive one.
    type = access == FileAccess::Write ? F_WRLCK : F_RDLCK;
  } else if (share == ShareMode::DenyAll || share == ShareMode::DenyRead) {
    // An exclusive lock needs write access; a reader denying all settles for a shared one.
    type = access == FileAccess::Read ? F_RDLCK : F_WRLCK;
  } else {
    // The remaining share modes take no lock and test for none.
    return true;
  }
  // The zeroed l_pid matters: open-file-description locks require it to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // Length 0 reaches to the end of the file however far it grows, so the whole file is covered.
  lock.l_len = 0;
  // F_OFD_SETLK does not wait: a conflict fails at once, also between two opens in the same
  // process.
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// What the door may use: a regular file, or a character device it only writes to (a log on
// /dev/null). A directory, a FIFO, a socket, a block device, or a character device to be read
// (/dev/zero, which never ends), is refused.
bool Usable(const struct stat& info, FileAccess access) {
  if (S_ISREG(info.st_mode)) return true;
  return S_ISCHR(info.st_mode) && access == FileAccess::Write;
}

}  // namespace

bool AppendWhole(int fd, const void* buffer, std::size_t n, const WriteCall& write) {
  std::size_t done = 0;
  off_t begin = -1;    // where the first piece landed
  off_t end = -1;      // the end of the last one
  bool joined = true;  // each piece landed right behind the one before
  while (done < n) {
    const ssize_t put = write(fd, static_cast<const char*>(buffer) + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    const off_t after = lseek(fd, 0, SEEK_CUR);
    if (after < put) {
      joined = false;  // no position to go by
    } else if (begin < 0) {
      begin = after - put;
    } else if (after - put != end) {
      joined = false;  // another writer's bytes lie between the pieces
    }
    end = after;
    done += static_cast<std::size_t>(put);
  }
  if (done == n) return true;
  // A short write and then none (a full disk): the part that went out is cut off again, so the
  // next line starts a line of its own. Not when another writer has appended behind it since:
  // that writer's line would go too.
  struct stat info {};
  if (done > 0 && joined && begin >= 0 && fstat(fd, &info) == 0 && info.st_size == end) {
    if (ftruncate(fd, begin) != 0) {
      // Nothing more can be done: the failed write is reported all the same.
    }
  }
  return false;
}

int DosErrorFromErrno(int error, const std::string& hostPath) {
  switch (error) {
    case ENOENT: {
      const auto slash = hostPath.find_last_of('/');
      // For "/srv/door/X.LOG" this tests "/srv/door" to tell a missing directory from a missing
      // file. A name without a slash, or directly under "/", has no directory to test.
      if (slash != std::string::npos && slash > 0) {
        struct stat info {};
        if (stat(hostPath.substr(0, slash).c_str(), &info) != 0) return kDosPathNotFound;
      }
      return kDosFileNotFound;
    }
    case ENOTDIR:
      return kDosPathNotFound;
    default:
      return kDosAccessDenied;
  }
}

OpenResult OpenHostFile(const std::string& hostPath, FileAccess access, ShareMode share,
                        Disposition disposition, const volatile std::sig_atomic_t* signalled) {
  OpenResult result;
  int fd;
  do {
    fd = open(hostPath.c_str(), OpenFlags(access, disposition), 0666);
  } while (fd < 0 && Retry(errno, signalled));
  if (fd < 0) {
    const int error = errno;
    result.error = DosErrorFromErrno(error, hostPath);
    result.cause = OpenRefusal(error, hostPath, access, disposition);
    return result;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !Usable(info, access)) {
    close(fd);
    result.error = kDosAccessDenied;
    result.cause = NotARegularFile(info.st_mode);
    return result;
  }
  // A regular file is read and written as usual; a device stays without blocking.
  if (S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!LockForShareMode(fd, access, share)) {
    close(fd);
    result.error = kDosAccessDenied;
    result.cause = kRefusedLocked;
    return result;
  }
  if (disposition == Disposition::CreateTruncate && S_ISREG(info.st_mode) &&
      ftruncate(fd, 0) != 0) {
    result.error = DosErrorFromErrno(errno, hostPath);
    close(fd);
    return result;
  }
  result.file =
      std::make_unique<HostFile>(fd, disposition == Disposition::CreateOrAppend, signalled);
  return result;
}

int DeleteHostFile(const std::string& hostPath) {
  if (unlink(hostPath.c_str()) == 0) return kDosOk;
  return DosErrorFromErrno(errno, hostPath);
}

}  // namespace nimb
