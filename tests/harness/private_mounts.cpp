/*
 * Gives tests a disk that fills up and a file that cannot be written, by mounting in a namespace
 * entered once per process. Each constructor first asks for that namespace and stops at the first
 * failure, leaving the reason in `problem_`. That string is also the ownership mark: a destructor
 * unmounts only when it is empty, so a constructor that fails halfway must undo its own mount.
 */
#include "harness/private_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "harness/unprivileged.h"

namespace nimb::test {

namespace fs = std::filesystem;

namespace {

std::string Failed(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// The test's own mount namespace, entered on the first call; its answer is why not, or empty.
// Everything below / becomes private first, so no mount made here reaches the machine's.
const std::string& OwnMountNamespace() {
  // Runs once, and a failure is remembered as well, so later calls do not try again. unshare moves
  // only the calling thread; threads already running stay in the old namespace.
  static const std::string problem = []() -> std::string {
    if (!RunningAsRoot()) return "mounts need root";
    if (unshare(CLONE_NEWNS) != 0) return Failed("unshare(CLONE_NEWNS)");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return Failed("making the mounts private");
    }
    return {};
  }();
  return problem;
}

}  // namespace

std::string MountsUnavailable() {
  return OwnMountNamespace();
}

std::size_t SmallDisk::BlockSize() {
  // tmpfs hands out memory in whole pages.
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

SmallDisk::SmallDisk(fs::path dir, std::size_t bytes) : dir_(std::move(dir)) {
  problem_ = MountsUnavailable();
  if (!problem_.empty()) return;
  fs::create_directories(dir_);
  // tmpfs rounds the size up to whole pages: with 4096-byte pages, 10000 bytes become 12288.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    problem_ = Failed("mounting a tmpfs on " + dir_.string());
  }
}

SmallDisk::~SmallDisk() {
  // A detaching unmount works even while some process still has a file open on the disk.
  if (problem_.empty()) umount2(dir_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill() {
  const fs::path filler = dir_ / ".filler";
  // The file stays after the descriptor is closed; deleting it would give the space back.
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string block(BlockSize(), '\0');
  // Whole blocks, then what is left of the last one the filler began.
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

ReadOnlyFile::ReadOnlyFile(fs::path file) : file_(std::move(file)) {
  problem_ = MountsUnavailable();
  if (!problem_.empty()) return;
  if (mount(file_.c_str(), file_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    problem_ = Failed("binding " + file_.string());
    return;
  }
  // Linux ignores the read-only flag on the call that makes a bind mount, so a second call must
  // remount it.
  if (mount(nullptr, file_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    problem_ = Failed("making " + file_.string() + " read-only");
    // With `problem_` set the destructor will not unmount, so the writable bind has to go here.
    umount2(file_.c_str(), MNT_DETACH);
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  if (problem_.empty()) umount2(file_.c_str(), MNT_DETACH);
}

}  // namespace nimb::test
