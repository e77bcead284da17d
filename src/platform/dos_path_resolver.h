// The one place where DOS paths become host paths and back. Drives map through NIMB_DRIVE_X,
// backslashes become slashes, and each component is matched without regard to letter case when
// the exact name is absent, as the board's file system does not distinguish case.
//
// A directory that can be entered but not listed (a sysop's home of mode 711 on a shared host)
// cannot be searched. There the exact name still opens, and so does a name as the door was given
// it in a host path (its program, the current directory, NIMB_DOORDIR: their DOS forms come back
// upper-cased), and a name in capitals or in small letters, as DOS and Unix habits write them.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimb {

// Host paths the door was given in their true spelling, the first few of them.
class KnownSpellings {
 public:
  // Remembers an absolute host path; others are not kept.
  void Remember(std::string_view hostPath);
  // The spelling of the entry of `dir` named `name` letter case aside, from a remembered path;
  // nullopt when none passes through `dir`.
  std::optional<std::string> EntryOf(std::string_view dir, std::string_view name) const;

 private:
  static constexpr std::size_t kLimit = 32;
  std::vector<std::string> paths_;
};

class DosPathResolver {
 public:
  using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

  explicit DosPathResolver(EnvLookup env) : env_(std::move(env)) {}

  // Host path for a DOS path, relative paths taken from `hostCurrentDir`; nullopt when it names
  // a drive that has no mapping. Existing entries are found whatever their letter case; a name
  // that does not exist yet keeps the spelling given.
  std::optional<std::string> ToHost(std::string_view dosPath,
                                    std::string_view hostCurrentDir) const;

  // DOS form of an absolute host path: through the longest drive mapping that contains it
  // (C:\DOORS\ZOMBREL), else the host path with backslashes and no drive (\HOME\SYSOP). The
  // host path's spelling is remembered for ToHost.
  std::string ToDos(std::string_view hostPath);

 private:
  std::optional<std::string> DriveRoot(char drive) const;
  // The directory `dir` + `name` as it exists, letter case ignored. The match is kept and
  // checked again the next time, so that the directories above each file the door opens are
  // not read over and over; the exact name still wins when it appears.
  std::string MatchDirectory(const std::string& dir, const std::string& name) const;

  EnvLookup env_;
  KnownSpellings known_;
  mutable std::map<std::string, std::string> directories_;
};

// The existing entry of `dir` named `name` regardless of letter case, or `name` itself. Where
// `dir` cannot be listed: `name`, its spelling in `known`, `name` in capitals or in small
// letters, the first that exists.
std::string MatchEntry(const std::string& dir, const std::string& name,
                       const KnownSpellings* known = nullptr);

}  // namespace nimb
