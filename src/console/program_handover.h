// What a program started while the door keeps the call is handed besides the caller's record:
// the caller's line (unless the command keeps it), the sysop's terminal and the node's lock, all
// taken back once the program has ended.
#pragma once

#include "terminal/caller_line.h"

namespace nimb {

class LocalScreen;
class NodeLock;
class VideoBuffer;
struct ExpandedCommand;

class ProgramHandover {
 public:
  // The line is released through its port and opened again as at start-up; the sysop's screen
  // is brought up to date before the program takes the terminal; the lock is handed to the
  // program (it may be a door of its own on this node).
  struct Parts {
    CallerLineParts line;
    LocalScreen& display;
    const VideoBuffer& video;
    NodeLock& nodeLock;
  };
  explicit ProgramHandover(const Parts& parts) : parts_(parts) {}

  // Runs the program of `expanded` (none when its argument vector is empty) and waits for it;
  // a program that cannot be started is passed over silently. A line that no longer opens
  // afterwards ends the door as at start-up.
  void Run(const ExpandedCommand& expanded);

 private:
  // Runs the program with the node handed to it: a door of its own on this node may run.
  void RunWithTheNode(const ExpandedCommand& expanded);

  Parts parts_;
};

}  // namespace nimb
