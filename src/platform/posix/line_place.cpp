/*
 * Settles which open files lead to the caller, by reducing descriptors and paths to identities
 * that can be compared. A place is built from one line setting, or merged from the settings of all
 * the ports, and is a snapshot: identities are taken while it is built and are not refreshed. Uses
 * later takes the identity of a descriptor at that moment and looks for it in the snapshot.
 * Descriptor numbers that could not be identified are kept apart and match nothing.
 */
#include "platform/posix/line_place.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace nimb {

namespace {

// The COM ports a board's drop file can name.
constexpr int kPorts = 8;

// A character device gets inode 0 and its own device number, so two nodes for the same terminal
// compare equal. Anything else needs both file system and inode to match.
FileIdentity IdentityOf(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return FileIdentity{true, info.st_rdev, 0};
  return FileIdentity{false, info.st_dev, info.st_ino};
}

std::optional<FileIdentity> IdentityOf(int fd) {
  // TIOCGDEV sees through /dev/tty to the terminal it stands for.
  unsigned int encoded = 0;
  if (isatty(fd) && ioctl(fd, TIOCGDEV, &encoded) == 0) {
    // The major number is in bits 8 to 19, the minor in bits 0 to 7 and from bit 20 up: 0x8803
    // gives major 136, minor 3.
    return FileIdentity{
        true, makedev((encoded >> 8) & 0xfff, (encoded & 0xff) | ((encoded >> 12) & 0xfff00)), 0};
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

}  // namespace

CallerLinePlace CallerLinePlace::Of(const LineSetting& setting) {
  CallerLinePlace place;
  switch (setting.kind) {
    case LineKind::kStdio:
      place.AddDescriptor(STDIN_FILENO);
      place.AddDescriptor(STDOUT_FILENO);
      break;
    case LineKind::kDevice:
      if (setting.path.empty()) {
        place.AddDescriptor(setting.fd);
      } else {
        place.AddPath(setting.path);
      }
      break;
    case LineKind::kTelnet:
    case LineKind::kRawSocket:
      // A connection still to be made to a board has no descriptor yet, so it adds nothing.
      if (!setting.board) place.AddDescriptor(setting.fd);
      break;
    case LineKind::kNone:
      break;
  }
  return place;
}

CallerLinePlace CallerLinePlace::OfPorts(const LineEnvLookup& env) {
  CallerLinePlace place;
  for (int port = 0; port < kPorts && env; ++port) {
    const auto value = env(LineVariable(port));
    const auto setting = value ? ParseLineSetting(*value) : std::nullopt;
    if (!setting) continue;
    const CallerLinePlace more = Of(*setting);
    place.identities_.insert(place.identities_.end(), more.identities_.begin(),
                             more.identities_.end());
    place.closed_.insert(place.closed_.end(), more.closed_.begin(), more.closed_.end());
  }
  return place;
}

void CallerLinePlace::AddDescriptor(int fd) {
  if (fd < 0) return;
  if (const auto identity = IdentityOf(fd)) {
    identities_.push_back(*identity);
  } else {
    closed_.push_back(fd);
  }
}

void CallerLinePlace::AddPath(const std::string& path) {
  struct stat info {};
  // A path that cannot be examined leaves no trace, not even among the closed descriptors.
  if (stat(path.c_str(), &info) != 0) return;
  identities_.push_back(IdentityOf(info));
}

bool CallerLinePlace::Uses(int fd) const {
  if (identities_.empty() || fd < 0) return false;
  const auto identity = IdentityOf(fd);
  return identity &&
         std::find(identities_.begin(), identities_.end(), *identity) != identities_.end();
}

bool CallerLinePlace::OnStandardStreams() const {
  return Uses(STDIN_FILENO) || Uses(STDOUT_FILENO);
}

}  // namespace nimb
