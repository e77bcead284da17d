// Checks where permissions must bite. The tests run as root in CI, where a directory of mode 711
// can still be listed and a device of mode 600 still opened: such a check runs in a child
// process that, as root, first becomes the unprivileged user 65534 (nobody), and says back what
// went wrong. Run as another user, the child stays that user, and the modes set here keep even
// their owner out.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace nimb::test {

inline constexpr uid_t kUnprivilegedId = 65534;

bool RunningAsRoot();

// Runs `check` in a child process as a user whom permissions bind. `check` answers what went
// wrong, empty when everything held; the answer comes back here, or why the child could not
// drop its privileges or did not finish. GoogleTest's assertions do not work in the child.
std::string CheckUnprivileged(const std::function<std::string()>& check);

// A directory made one that can be entered but not listed (a sysop's home on a shared host): as
// root mode 711, the directory being root's; otherwise mode 311. Its mode is put back (700) when
// this goes, so that it can be removed.
class UnlistedDirectory {
 public:
  explicit UnlistedDirectory(std::filesystem::path dir);
  ~UnlistedDirectory();
  UnlistedDirectory(const UnlistedDirectory&) = delete;
  UnlistedDirectory& operator=(const UnlistedDirectory&) = delete;

  // False when the mode could not be set: the test cannot be made here.
  bool Made() const { return made_; }
  // In the child: empty when the directory cannot be listed there, as the check needs.
  std::string RefusesListing() const;

 private:
  std::filesystem::path dir_;
  bool made_ = false;
};

// As root, hands `path` and all beneath it to the unprivileged user, whose door writes there;
// otherwise nothing (the files are the user's own already).
void GiveToUnprivileged(const std::filesystem::path& path);

}  // namespace nimb::test
