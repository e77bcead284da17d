#include "platform/host_os.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/host_files.h"

namespace nimb {

HostOs::HostOs() : resolver_([this](std::string_view name) { return GetEnv(name); }) {}

std::string HostOs::CurrentDir() {
  return resolver_.ToDos(HostCurrentDir());
}

bool HostOs::ChangeDir(std::string_view dosPath) {
  auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  if (!host) return false;
  struct stat info {};
  if (stat(host->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return SetHostCurrentDir(*host);
}

OpenResult HostOs::Open(std::string_view dosPath, FileAccess access, ShareMode share,
                        Disposition disposition) {
  auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  if (!host) return OpenResult{nullptr, kDosPathNotFound};
  return OpenHostFile(*host, access, share, disposition);
}

int HostOs::Delete(std::string_view dosPath) {
  auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  if (!host) return kDosPathNotFound;
  return DeleteHostFile(*host);
}

std::string HostOs::HostPath(std::string_view dosPath) {
  return resolver_.ToHost(dosPath, HostCurrentDir()).value_or(std::string(dosPath));
}

}  // namespace nimb

namespace nimb {

bool HostOs::FileExists(std::string_view dosPath) {
  auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  struct stat info {};
  return host && stat(host->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// A change this long ago cannot share its time stamp with a later one (a FAT file system keeps
// times to 2 seconds).
constexpr std::int64_t kSettledNanoseconds = 3'000'000'000;

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool Absolute(std::string_view dosPath) {
  return (dosPath.size() >= 2 && dosPath[1] == ':') ||
         (!dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/'));
}

std::optional<FileStamp> StampOfHostFile(const std::string& hostPath) {
  struct stat info {};
  if (stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modifiedNanoseconds = Nanoseconds(info.st_mtim);
  stamp.changedNanoseconds = Nanoseconds(info.st_ctim);
  stamp.settled = Nanoseconds(now) - stamp.modifiedNanoseconds > kSettledNanoseconds;
  return stamp;
}

}  // namespace

std::optional<FileStamp> HostOs::StampOf(std::string_view dosPath) {
  if (Absolute(dosPath)) {
    const auto known = stampedPaths_.find(dosPath);
    if (known != stampedPaths_.end()) {
      if (auto stamp = StampOfHostFile(known->second)) return stamp;
    }
  }
  const auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  if (!host) return std::nullopt;
  auto stamp = StampOfHostFile(*host);
  if (stamp && Absolute(dosPath)) stampedPaths_[std::string(dosPath)] = *host;
  return stamp;
}

}  // namespace nimb
