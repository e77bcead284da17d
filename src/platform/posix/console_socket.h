// The attachable console's listening socket: a UNIX stream socket in a directory that only the
// door's user may enter, taking connections of that user alone.
//
// The directory is made 0700 when missing; an existing one is used only when it is a directory
// (not a symbolic link) of the door's user with no group or other permission bits. It is held
// open, and the socket is made, probed and removed through it, so a directory swapped in behind
// the checks is never used. A file already at the path is removed only when it is a socket and
// a connection to it is refused (a door that ended without cleaning up); one that answers
// belongs to a door that runs, and this one does not start. The socket is made under umask 077,
// close-on-exec and non-blocking. Its file goes with the object, unless its device and inode
// say it is no longer the one made here.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace nimb {

class ConsoleSocket {
 public:
  // The longest path a socket address holds.
  static constexpr std::size_t kMaxPath = 107;
  // Connections that may wait to be accepted.
  static constexpr int kBacklog = 8;

  // Listens at `path` (absolute) for clients of the user `owner`, whose the directory must be.
  // Null, with `problem` saying why in a line for the sysop, when it cannot.
  static std::unique_ptr<ConsoleSocket> Listen(const std::string& path, uid_t owner,
                                               std::string& problem);
  ~ConsoleSocket();
  ConsoleSocket(const ConsoleSocket&) = delete;
  ConsoleSocket& operator=(const ConsoleSocket&) = delete;

  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

  // The next waiting client of the owner, non-blocking and close-on-exec; -1 when none waits.
  // A connection of another user is closed unanswered.
  int Accept();

 private:
  ConsoleSocket(std::string path, int directory, std::string name, uid_t owner)
      : path_(std::move(path)), directory_(directory), name_(std::move(name)), owner_(owner) {}

  bool Make(std::string& problem);
  // Removes a socket left by a door that ended; false when something else holds the path.
  bool ClearStale(std::string& problem);
  // The socket's address through the directory held open, or the path where that is too long.
  std::string Address() const;

  std::string path_;
  int directory_ = -1;
  std::string name_;
  uid_t owner_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Whether the other end of a UNIX socket runs as `uid` (SO_PEERCRED).
bool PeerIsUser(int fd, uid_t uid);

}  // namespace nimb
