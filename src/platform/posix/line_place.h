// Where the caller's line is among the door's own descriptors and devices, decided before the
// sysop's terminal is chosen: nothing of the local screen, no bell and no diagnostic may go
// where the caller would receive it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/posix/line_selection.h"

namespace nimb {

// What an open file is, whichever descriptor or path reaches it.
struct FileIdentity {
  bool device = false;  // a character device, known by its device number alone
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileIdentity&) const = default;
};

class CallerLinePlace {
 public:
  // No line (a local caller, or a connection the door makes itself).
  CallerLinePlace() = default;
  // The place of a line's setting as the descriptors and devices are now: the standard streams,
  // the descriptor handed down, the device a path names.
  static CallerLinePlace Of(const LineSetting& setting);
  // The places of every NIMB_COM<n> that is set: before the board's files are read, the port
  // the caller comes on is not known yet.
  static CallerLinePlace OfPorts(const LineEnvLookup& env);

  // Whether `fd` reaches the caller's line: the same terminal device (seen through /dev/tty),
  // or the same socket, pipe or file.
  bool Uses(int fd) const;
  // Whether the line is the door's standard input or output.
  bool OnStandardStreams() const;
  // The descriptors the settings name that were not open when the place was taken, before the
  // door opened any file of its own that could take their numbers.
  const std::vector<int>& ClosedDescriptors() const { return closed_; }

 private:
  void AddDescriptor(int fd);
  void AddPath(const std::string& path);

  std::vector<FileIdentity> identities_;
  std::vector<int> closed_;
};

}  // namespace nimb
