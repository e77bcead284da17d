#include "platform/file_refusal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nimb {

namespace {

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

// "(mode 0755, owner root)"
std::string ModeAndOwner(const struct stat& info) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return "(mode " + std::string(mode) + ", owner " + UserName(info.st_uid) + ")";
}

// Whether the door's user may do `what` (R_OK, W_OK, X_OK) to `path`, as the open was checked.
bool Allowed(const std::string& path, int what) {
  return faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0;
}

// The first directory on the way to `hostPath` that the door's user may not enter, with its
// permission; empty when it may enter them all.
std::string DirectoryNotEntered(const std::string& hostPath) {
  for (auto slash = hostPath.find('/', 1); slash != std::string::npos;
       slash = hostPath.find('/', slash + 1)) {
    const std::string dir = hostPath.substr(0, slash);
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    if (!Allowed(dir, X_OK)) return dir + " " + ModeAndOwner(info);
  }
  return {};
}

// Why a file that is not there could not be created in its directory; empty when it could.
std::string CreationRefusal(const std::string& hostPath, const std::string& who) {
  const auto slash = hostPath.find_last_of('/');
  const std::string dir =
      slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
  struct stat dirInfo {};
  if (stat(dir.c_str(), &dirInfo) != 0) return "its directory " + dir + " does not exist";
  if (!Allowed(dir, W_OK)) {
    return "permission denied: " + who + " may not create files in " + dir + " " +
           ModeAndOwner(dirInfo);
  }
  return {};
}

std::string PermissionRefusal(const std::string& hostPath, FileAccess access,
                              Disposition disposition) {
  const std::string who = EffectiveUser();
  if (const std::string dir = DirectoryNotEntered(hostPath); !dir.empty()) {
    return "permission denied: " + who + " may not enter " + dir;
  }
  struct stat info {};
  if (stat(hostPath.c_str(), &info) == 0) {
    const bool noRead = access != FileAccess::Write && !Allowed(hostPath, R_OK);
    const bool noWrite = access != FileAccess::Read && !Allowed(hostPath, W_OK);
    if (noRead || noWrite) {
      const char* what = noRead && noWrite ? "read or write" : noRead ? "read" : "write";
      return "permission denied: " + who + " may not " + what + " it " + ModeAndOwner(info);
    }
    return "permission denied " + ModeAndOwner(info);
  }
  if (disposition != Disposition::OpenExisting) {
    if (std::string refused = CreationRefusal(hostPath, who); !refused.empty()) return refused;
  }
  return "permission denied";
}

// Why the door's user may not open the file at `hostPath` for `access`, or create it when it is
// missing; empty when it may.
std::string LookedAtRefusal(const std::string& hostPath, FileAccess access) {
  const std::string who = EffectiveUser();
  if (const std::string dir = DirectoryNotEntered(hostPath); !dir.empty()) {
    return "permission denied: " + who + " may not enter " + dir;
  }
  struct stat info {};
  if (stat(hostPath.c_str(), &info) != 0) return CreationRefusal(hostPath, who);
  if (S_ISDIR(info.st_mode)) return kRefusedDirectory;
  const int wanted = access == FileAccess::Read ? R_OK : W_OK;
  if (Allowed(hostPath, wanted)) return {};
  return "permission denied: " + who + " may not " +
         (access == FileAccess::Read ? "read" : "write") + " it " + ModeAndOwner(info);
}

}  // namespace

std::string WriteRefusal(const std::string& hostPath) {
  return LookedAtRefusal(hostPath, FileAccess::Write);
}

std::string ReadOrCreateRefusal(const std::string& hostPath) {
  return LookedAtRefusal(hostPath, FileAccess::Read);
}

std::string NotARegularFile(unsigned mode) {
  if (S_ISDIR(mode)) return kRefusedDirectory;
  if (S_ISFIFO(mode)) return "a FIFO, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  return "not a regular file";
}

std::string EffectiveUser() {
  return "user " + UserName(geteuid());
}

std::string OpenRefusal(int error, const std::string& hostPath, FileAccess access,
                        Disposition disposition) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // The DOS error says it already: no such file, no such directory.
      return {};
    case EACCES:
    case EPERM:
      return PermissionRefusal(hostPath, access, disposition);
    case EISDIR:
      return kRefusedDirectory;
    case EROFS:
      return "the file system is read-only";
    case ENXIO: {
      // A FIFO opened to write without blocking and no reader, or a device that is not there.
      struct stat info {};
      if (stat(hostPath.c_str(), &info) == 0) return NotARegularFile(info.st_mode);
      return "no such device";
    }
    default: {
      std::string text = std::strerror(error);
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] + 32);
      }
      return text;
    }
  }
}

}  // namespace nimb
