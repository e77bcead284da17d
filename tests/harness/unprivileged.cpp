/*
 * Runs a check in a forked child that gives up root first, and brings its verdict back through a
 * pipe as text. An empty text means success all the way through, so a failure to drop privileges
 * uses the same channel as a failed check. The rest prepares directories and ownership so that
 * permissions really bind that child.
 */
#include "harness/unprivileged.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace nimb::test {

namespace fs = std::filesystem;

namespace {

// Becomes the unprivileged user, group first (after the user no group can be changed).
std::string DropPrivileges() {
  if (!RunningAsRoot()) return {};
  if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) {
    return std::string("cannot become user 65534: ") + std::strerror(errno);
  }
  return {};
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Returns only at end of file or on an error, so all write ends of the pipe must be closed first.
std::string ReadToTheEnd(int fd) {
  std::string text;
  std::array<char, 1024> buffer{};
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

bool RunningAsRoot() {
  return geteuid() == 0;
}

std::string CheckUnprivileged(const std::function<std::string()>& check) {
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return "no pipe for the child's answer";
  const pid_t child = fork();
  if (child < 0) {
    close(answer[0]);
    close(answer[1]);
    return "cannot fork";
  }
  if (child == 0) {
    close(answer[0]);
    std::string verdict = DropPrivileges();
    if (verdict.empty()) verdict = check();
    WriteAll(answer[1], verdict);
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, which
    // would otherwise run or print twice.
    _exit(0);
  }
  // While the parent held its own write end, the read below would never see end of file.
  close(answer[1]);
  // Read before waitpid: a verdict larger than the pipe's buffer would block the child, and
  // waiting first would then hang both.
  std::string verdict = ReadToTheEnd(answer[0]);
  close(answer[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "the check did not finish (status " + std::to_string(status) + ")";
  return verdict;
}

UnlistedDirectory::UnlistedDirectory(fs::path dir) : dir_(std::move(dir)) {
  // The child is "other" to root's directory and gets only the enter bit of 0711; otherwise it is
  // the owner, whose read bit 0311 takes away.
  made_ = chmod(dir_.c_str(), RunningAsRoot() ? 0711 : 0311) == 0;
}

UnlistedDirectory::~UnlistedDirectory() {
  if (made_) chmod(dir_.c_str(), 0700);
}

std::string UnlistedDirectory::RefusesListing() const {
  DIR* listing = opendir(dir_.c_str());
  if (listing != nullptr) {
    closedir(listing);
    return dir_.string() + " can be listed, so the check would prove nothing";
  }
  // Only EACCES proves the refusal; another error, such as a missing directory, is reported.
  if (errno != EACCES) return dir_.string() + " cannot be opened: " + std::strerror(errno);
  return {};
}

void GiveToUnprivileged(const fs::path& path) {
  if (!RunningAsRoot()) return;
  std::error_code ignored;
  // lchown changes a symbolic link itself, never the file it points to.
  lchown(path.c_str(), kUnprivilegedId, kUnprivilegedId);
  if (!fs::is_directory(path, ignored)) return;
  for (const auto& entry : fs::recursive_directory_iterator(path, ignored)) {
    lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId);
  }
}

}  // namespace nimb::test
