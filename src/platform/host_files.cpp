#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_refusal.h"

namespace nimb {

namespace {

class HostFile final : public File {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  long Read(void* buffer, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = read(fd_, static_cast<char*>(buffer) + done, n - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
  }

  bool Write(const void* buffer, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t put = write(fd_, static_cast<const char*>(buffer) + done, n - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += static_cast<std::size_t>(put);
    }
    return true;
  }

  bool Seek(std::uint64_t position) override {
    return lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
  }

  std::uint64_t Size() override {
    struct stat info {};
    return fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  }

 private:
  int fd_;
};

int OpenFlags(FileAccess access, Disposition disposition) {
  int flags = O_CLOEXEC | O_NOCTTY;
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
    return true;
  }
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

int DosErrorFromErrno(int error, const std::string& hostPath) {
  switch (error) {
    case ENOENT: {
      const auto slash = hostPath.find_last_of('/');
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
                        Disposition disposition) {
  OpenResult result;
  int fd;
  do {
    fd = open(hostPath.c_str(), OpenFlags(access, disposition), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    result.error = DosErrorFromErrno(error, hostPath);
    result.cause = OpenRefusal(error, hostPath, access, disposition);
    return result;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    result.error = kDosAccessDenied;
    result.cause = kRefusedDirectory;
    return result;
  }
  if (!LockForShareMode(fd, access, share)) {
    close(fd);
    result.error = kDosAccessDenied;
    result.cause = kRefusedLocked;
    return result;
  }
  if (disposition == Disposition::CreateTruncate && ftruncate(fd, 0) != 0) {
    result.error = DosErrorFromErrno(errno, hostPath);
    close(fd);
    return result;
  }
  result.file = std::make_unique<HostFile>(fd);
  return result;
}

int DeleteHostFile(const std::string& hostPath) {
  if (unlink(hostPath.c_str()) == 0) return kDosOk;
  return DosErrorFromErrno(errno, hostPath);
}

}  // namespace nimb
