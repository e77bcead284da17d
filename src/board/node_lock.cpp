#include "board/node_lock.h"

#include <cctype>

#include "platform/file_problem.h"

namespace nimb {

namespace {

// A process id takes a few digits; anything longer in the file is not one.
constexpr std::size_t kHolderLength = 20;
// How often a door looks at a lock file that changes under it before it gives up.
constexpr int kLooks = 3;

}  // namespace

NodeLock::Outcome NodeLock::Take(std::string_view dir) {
  Release();
  path_ = std::string(dir) + std::string(kNodeLockName);
  return TakeBack();
}

NodeLock::Outcome NodeLock::TakeBack() {
  if (Held()) return Outcome::kHeld;
  Outcome outcome = Outcome::kUnguarded;
  // A holder that ends between two looks frees the file, or removes it: a few looks more.
  for (int look = 0; look < kLooks; ++look) {
    bool again = false;
    outcome = TryOnce(again);
    if (!again) break;
  }
  if (outcome == Outcome::kUnguarded) {
    problem_ +=
        "; the door runs without the node's lock, so a second door on this node is not "
        "kept away.";
  }
  return outcome;
}

void NodeLock::Release() {
  if (!Held()) return;
  // Removed while still locked: a door that opened the file meanwhile finds, once it has the
  // lock, that the name is no longer that file's, and looks again.
  os_.Delete(path_);
  file_.reset();
}

NodeLock::Outcome NodeLock::TryOnce(bool& again) {
  again = false;
  problem_.clear();
  // Deny-all is an exclusive lock on the file, taken before the file is emptied: a held lock
  // leaves the holder's file as it is.
  OpenResult taken =
      os_.Open(path_, FileAccess::ReadWrite, ShareMode::DenyAll, Disposition::CreateTruncate);
  if (taken) {
    const std::string holder = std::to_string(os_.ProcessId());
    const std::string line = holder + "\r\n";
    // A file the holder before removed as this door opened it: the lock is no lock on the name.
    if (taken.file->Write(line.data(), line.size()) && HolderOf() != holder) {
      again = true;
      problem_ = FileProblem(os_, path_, "another door took the name while this one locked it");
      return Outcome::kUnguarded;
    }
    file_ = std::move(taken.file);
    return Outcome::kHeld;
  }
  // Refused: a lock of another's, or a file this door may not make or write. A file that can be
  // read while denying others to write is locked by nobody.
  OpenResult looked =
      os_.Open(path_, FileAccess::Read, ShareMode::DenyNone, Disposition::OpenExisting);
  if (!looked) {
    again = looked.error == kDosFileNotFound && taken.error == kDosAccessDenied;
    problem_ = FileProblem(os_, path_, taken.error);
    return Outcome::kUnguarded;
  }
  if (os_.Open(path_, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting)) {
    again = true;
    problem_ = FileProblem(os_, path_, "the door may not write it");
    return Outcome::kUnguarded;
  }
  const std::string holder = HolderOf();
  problem_ = FileProblem(os_, path_,
                         "locked by " + (holder.empty() ? "another door" : "process " + holder) +
                             ", a door that runs on this node; this door does not start beside "
                             "it, which would lose a caller's record");
  return Outcome::kHeldElsewhere;
}

std::string NodeLock::HolderOf() {
  OpenResult opened =
      os_.Open(path_, FileAccess::Read, ShareMode::DenyNone, Disposition::OpenExisting);
  if (!opened) return {};
  char text[kHolderLength + 1] = {};
  const long got = opened.file->Read(text, kHolderLength);
  std::string holder;
  for (long i = 0; i < got && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    holder += text[i];
  }
  return holder;
}

}  // namespace nimb
