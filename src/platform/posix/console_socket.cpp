/*
 * Makes the listening socket inside a directory proved to be the owner's, and hands out only
 * connections of that user. Listen checks the path, opens the directory, clears a dead socket and
 * binds a new one, in that order; the object then owns both descriptors. The open directory is
 * shared by all later steps, which name the file relative to it. Each step that fails writes its
 * reason into the caller's problem text, and the half-made object cleans up after itself.
 */
#include "platform/posix/console_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nimb {

namespace {

// Connections looked at per Accept, so a crowd of strangers cannot hold the door.
constexpr int kAcceptsPerLook = 16;

// Leaves at least one byte of sun_path for the closing zero, which AddressOf relies on: it copies
// at most kMaxPath bytes into a zeroed address.
static_assert(ConsoleSocket::kMaxPath < sizeof(sockaddr_un::sun_path));

// The umask of the process while a socket and its directory are made.
class UmaskHeld {
 public:
  // umask returns the old mask as it sets the new one, and the destructor puts that back on every
  // way out of the scope.
  explicit UmaskHeld(mode_t mask) : saved_(umask(mask)) {}
  ~UmaskHeld() { umask(saved_); }
  UmaskHeld(const UmaskHeld&) = delete;
  UmaskHeld& operator=(const UmaskHeld&) = delete;

 private:
  mode_t saved_;
};

std::string Why(int error) {
  return std::strerror(error);
}

std::string Octal(mode_t mode) {
  char text[8];
  // The mask drops the file type bits, so a directory's 040755 reads "0755".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), ConsoleSocket::kMaxPath));
  return address;
}

// Makes the missing directories of `dir` (absolute), each 0700.
void MakeDirectories(const std::string& dir) {
  // Starts behind the root slash and goes from the top down: "/a/b/c" makes /a, /a/b and /a/b/c.
  // Existing ones are passed over. A failure is not reported here; the caller's second lstat finds
  // it.
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string prefix = dir.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

// Why `dir`, as lstat shows it, is no directory of the owner's alone; empty when it is one.
std::string ProblemOf(const std::string& dir, const struct stat& info, uid_t owner) {
  if (S_ISLNK(info.st_mode)) return " is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return " is not a directory";
  if (info.st_uid != owner) {
    return " belongs to uid " + std::to_string(info.st_uid) + ", not to the door's user (uid " +
           std::to_string(owner) + ")";
  }
  // Any group or other bit is enough to refuse: 0750 leaves 050, while 0700 leaves nothing.
  if ((info.st_mode & 077) != 0) {
    return " may be entered by others (mode " + Octal(info.st_mode) +
           "): make it 0700 (chmod 700 " + dir + ")";
  }
  return {};
}

// The directory held open once it is known to be the owner's alone; -1 and why not.
int OpenOwnDirectory(const std::string& dir, uid_t owner, std::string& problem) {
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0 && errno == ENOENT) MakeDirectories(dir);
  if (lstat(dir.c_str(), &info) != 0) {
    problem = "The sysop console's directory " + dir + " cannot be made: " + Why(errno) + ".";
    return -1;
  }
  const std::string why = ProblemOf(dir, info, owner);
  if (!why.empty()) {
    problem = "The sysop console's directory " + dir + why +
              "; NIMB_CONSOLE_SOCKET must lie in a directory of the door's user alone.";
    return -1;
  }
  // The directory opened is the one looked at, not one swapped in since.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  // Device and inode together identify a directory. O_NOFOLLOW guards only the last part of the
  // path, so a change higher up shows only in this comparison.
  if (fd >= 0 && fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev &&
      opened.st_ino == info.st_ino) {
    return fd;
  }
  problem = "The sysop console's directory " + dir + " changed while the door looked at it.";
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

bool PeerIsUser(int fd, uid_t uid) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // The call must succeed and fill the whole structure before the uid counts, because the zeroed
  // one would read as root.
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         length == sizeof credentials && credentials.uid == uid;
}

std::unique_ptr<ConsoleSocket> ConsoleSocket::Listen(const std::string& path, uid_t owner,
                                                     std::string& problem) {
  // Tested first, since AddressOf would cut a longer path short without a word.
  if (path.size() > kMaxPath) {
    problem = "The sysop console's socket " + path + " is " + std::to_string(path.size()) +
              " bytes long; a socket's path holds at most " + std::to_string(kMaxPath) +
              ": give NIMB_CONSOLE_SOCKET a shorter one.";
    return nullptr;
  }
  const std::size_t slash = path.rfind('/');
  // Refuses a relative path such as "c.sock" and one that ends in a slash. Without any slash, npos
  // + 1 wraps to 0, but the test of the first character has already refused it.
  if (path.empty() || path.front() != '/' || slash + 1 == path.size()) {
    problem = "NIMB_CONSOLE_SOCKET=" + path + " names no socket file in a directory.";
    return nullptr;
  }
  // Held until Listen returns, so that bind creates the socket file without group and other
  // permissions.
  const UmaskHeld mask(077);
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  const int directory = OpenOwnDirectory(dir, owner, problem);
  if (directory < 0) return nullptr;
  std::unique_ptr<ConsoleSocket> socket(
      new ConsoleSocket(path, directory, path.substr(slash + 1), owner));
  // bind fails on a name that exists, so the old socket must go first. When either step fails, the
  // destructor closes the descriptors and removes the file if Make had noted it.
  if (!socket->ClearStale(problem) || !socket->Make(problem)) return nullptr;
  return socket;
}

ConsoleSocket::~ConsoleSocket() {
  if (fd_ >= 0) close(fd_);
  struct stat info {};
  // An inode of 0 means that no file of ours was noted, so nothing is removed. The directory is
  // closed last because the look and the removal go through it.
  if (inode_ != 0 && fstatat(directory_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      info.st_dev == device_ && info.st_ino == inode_) {
    unlinkat(directory_, name_.c_str(), 0);
  }
  close(directory_);
}

std::string ConsoleSocket::Address() const {
  // bind and connect take a path and no directory descriptor, so /proc stands in for one: with
  // descriptor 7, "c.sock" becomes "/proc/self/fd/7/c.sock". The two stats make sure that /proc
  // really leads to the directory held; otherwise the plain path serves, whose length Listen has
  // checked.
  const std::string held = "/proc/self/fd/" + std::to_string(directory_);
  struct stat viaProc {};
  struct stat direct {};
  const std::string address = held + "/" + name_;
  if (address.size() <= kMaxPath && stat(held.c_str(), &viaProc) == 0 &&
      fstat(directory_, &direct) == 0 && viaProc.st_dev == direct.st_dev &&
      viaProc.st_ino == direct.st_ino) {
    return address;
  }
  return path_;
}

bool ConsoleSocket::ClearStale(std::string& problem) {
  struct stat info {};
  if (fstatat(directory_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    problem = "The sysop console's socket " + path_ + " cannot be looked at: " + Why(errno) + ".";
    return false;
  }
  if (!S_ISSOCK(info.st_mode)) {
    problem = "The sysop console's socket " + path_ +
              " is taken by a file that is no socket; the door leaves it alone.";
    return false;
  }
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) {
    problem = "No socket for the sysop console: " + Why(errno) + ".";
    return false;
  }
  const sockaddr_un address = AddressOf(Address());
  const int answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Saved before close, which may change errno.
  const int error = errno;
  close(probe);
  if (answered != 0 && error == ECONNREFUSED) {
    // A door that ended without removing it: nobody listens any more.
    if (unlinkat(directory_, name_.c_str(), 0) == 0 || errno == ENOENT) return true;
    problem = "The sysop console's old socket " + path_ + " cannot be removed: " + Why(errno) + ".";
    return false;
  }
  // EAGAIN means that the queue of waiting connections is full, so somebody is listening there
  // too.
  problem = answered == 0 || error == EAGAIN
                ? "Another door answers at the sysop console's socket " + path_ +
                      ": does this node run twice? Each node needs a socket of its own (*N)."
                : "The sysop console's socket " + path_ + " cannot be probed: " + Why(error) + ".";
  return false;
}

bool ConsoleSocket::Make(std::string& problem) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un address = AddressOf(Address());
  struct stat info {};
  if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    problem = "The sysop console's socket " + path_ + " cannot be made: " + Why(errno) + ".";
    return false;
  }
  // Noted between bind and listen, so the destructor can remove the file even when listen fails.
  if (fstatat(directory_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
  if (listen(fd_, kBacklog) != 0) {
    problem = "The sysop console's socket " + path_ + " takes no connections: " + Why(errno) + ".";
    return false;
  }
  return true;
}

int ConsoleSocket::Accept() {
  for (int look = 0; look < kAcceptsPerLook; ++look) {
    const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      // These errors concern one call or one lost connection, so the next is tried. Any other,
      // including an empty queue, ends the look.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return -1;
    }
    if (PeerIsUser(client, owner_)) return client;
    close(client);
  }
  return -1;
}

}  // namespace nimb
