// The node's lock: NIMBNODE.LCK beside the node's files (the caller's record, or the drop file),
// holding the door's process id and locked while the door runs, so that a second door started on
// the node stays away and the first caller's record is not overwritten by the second's. The
// lock is the file's lock, never its existence: the door removes the file when it lets the node
// go, and the file a killed door leaves behind holds nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/os.h"

namespace nimb {

inline constexpr std::string_view kNodeLockName = "NIMBNODE.LCK";

class NodeLock {
 public:
  explicit NodeLock(Os& os) : os_(os) {}

  enum class Outcome {
    kHeld,           // this door holds the node
    kHeldElsewhere,  // another door runs on the node
    kUnguarded,      // the lock file cannot be made or written: the door runs without it
  };

  // Takes the lock of the node whose files lie in `dir` (DOS form, ending in a backslash).
  Outcome Take(std::string_view dir);
  // A plain line for the sysop after an outcome other than kHeld: the file, and who holds it or
  // why it cannot be used.
  const std::string& Problem() const { return problem_; }
  // Lets the node go (a door that ends, or hands the node to a program it runs): the file is
  // removed and the lock with it.
  void Release();
  // Takes the node back after Release, at the same place; what Take answers.
  Outcome TakeBack();
  bool Held() const { return file_ != nullptr; }

 private:
  // One try: the lock taken, another's found, or neither (the file cannot be used); `again`
  // when the file changed between the looks (its holder ended), so that another try may tell.
  Outcome TryOnce(bool& again);
  // The holder's process id as its lock file says it, or an empty text.
  std::string HolderOf();

  Os& os_;
  std::string path_;
  std::unique_ptr<File> file_;
  std::string problem_;
};

}  // namespace nimb
