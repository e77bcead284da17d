// The one place where DOS paths become host paths and back. Drives map through NIMB_DRIVE_X,
// backslashes become slashes, and each component is matched without regard to letter case when
// the exact name is absent, as the board's file system does not distinguish case.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nimb {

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
  // (C:\DOORS\ZOMBREL), else the host path with backslashes and no drive (\HOME\SYSOP).
  std::string ToDos(std::string_view hostPath) const;

 private:
  std::optional<std::string> DriveRoot(char drive) const;
  // The directory `dir` + `name` as it exists, letter case ignored. The match is kept and
  // checked again the next time, so that the directories above each file the door opens are
  // not read over and over; the exact name still wins when it appears.
  std::string MatchDirectory(const std::string& dir, const std::string& name) const;

  EnvLookup env_;
  mutable std::map<std::string, std::string> directories_;
};

// The existing entry of `dir` named `name` regardless of letter case, or `name` itself.
std::string MatchEntry(const std::string& dir, const std::string& name);

}  // namespace nimb
