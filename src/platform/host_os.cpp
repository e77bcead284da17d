/*
 * Carries out DOS file operations on the host file system. A DOS path first goes through Resolve,
 * which yields a host path, a name-clash error or neither, and the operations act on the disk only
 * when there is a host path and no clash. HostPath asks the resolver directly, so it reports no
 * clash. StampOf can skip resolving by using a path it found earlier.
 */
#include "platform/host_os.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/host_files.h"

namespace nimb {

// The lambda keeps this object's address, so the resolver must not outlive or be moved away from
// it.
HostOs::HostOs() : resolver_([this](std::string_view name) { return GetEnv(name); }) {}

// On a clash the host path may still be set, so callers must test both fields. The set of lines
// already told keeps a repeated lookup from repeating the diagnostic.
HostOs::Resolved HostOs::Resolve(std::string_view dosPath) {
  std::optional<NameClash> clash;
  Resolved resolved{resolver_.ToHost(dosPath, HostCurrentDir(), &clash)};
  if (!clash) return resolved;
  resolved.clash = clash->last ? kDosFileNotFound : kDosPathNotFound;
  std::string line = clash->Describe();
  if (toldClashes_.insert(line).second) WriteDiagnostic(line);
  return resolved;
}

std::string HostOs::CurrentDir() {
  return resolver_.ToDos(HostCurrentDir());
}

std::string HostOs::DosForm(std::string_view hostPath) {
  if (!hostPath.empty() && hostPath.front() != '/') {
    resolver_.Remember(
        (std::filesystem::path(HostCurrentDir()) / hostPath).lexically_normal().string());
  }
  return resolver_.ToDos(hostPath);
}

bool HostOs::ChangeDir(std::string_view dosPath) {
  const Resolved resolved = Resolve(dosPath);
  if (!resolved.host || resolved.clash != kDosOk) return false;
  struct stat info {};
  // Checked before the switch, so a missing or non-directory target leaves the current directory
  // as it was.
  if (stat(resolved.host->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return SetHostCurrentDir(*resolved.host);
}

OpenResult HostOs::Open(std::string_view dosPath, FileAccess access, ShareMode share,
                        Disposition disposition) {
  const Resolved resolved = Resolve(dosPath);
  if (!resolved.host) return OpenResult{nullptr, kDosPathNotFound, {}};
  if (resolved.clash != kDosOk) return OpenResult{nullptr, resolved.clash, {}};
  // The signal flag lets an interrupted open give up once a termination signal is pending.
  return OpenHostFile(*resolved.host, access, share, disposition, &PendingSignalFlag());
}

int HostOs::Delete(std::string_view dosPath) {
  const Resolved resolved = Resolve(dosPath);
  if (!resolved.host) return kDosPathNotFound;
  if (resolved.clash != kDosOk) return resolved.clash;
  return DeleteHostFile(*resolved.host);
}

std::string HostOs::HostPath(std::string_view dosPath) {
  // Without a mapping the DOS path itself comes back, so the result is fit for display but may not
  // name a host file.
  return resolver_.ToHost(dosPath, HostCurrentDir()).value_or(std::string(dosPath));
}

bool HostOs::FileExists(std::string_view dosPath) {
  const Resolved resolved = Resolve(dosPath);
  struct stat info {};
  return resolved.host && resolved.clash == kDosOk && stat(resolved.host->c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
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
  // A file modified 2 seconds ago is not settled, one modified 4 seconds ago is; a time in the
  // future gives a negative age and stays unsettled.
  stamp.settled = Nanoseconds(now) - stamp.modifiedNanoseconds > kSettledNanoseconds;
  return stamp;
}

}  // namespace

std::optional<FileStamp> HostOs::StampOf(std::string_view dosPath) {
  if (Absolute(dosPath)) {
    // Relative paths are never kept, as their meaning changes with the current directory. A
    // remembered file that has gone falls through to a fresh lookup, which replaces the entry if
    // it succeeds.
    const auto known = stampedPaths_.find(dosPath);
    if (known != stampedPaths_.end()) {
      if (auto stamp = StampOfHostFile(known->second)) return stamp;
    }
  }
  const Resolved resolved = Resolve(dosPath);
  if (!resolved.host || resolved.clash != kDosOk) return std::nullopt;
  auto stamp = StampOfHostFile(*resolved.host);
  if (stamp && Absolute(dosPath)) stampedPaths_[std::string(dosPath)] = *resolved.host;
  return stamp;
}

}  // namespace nimb
