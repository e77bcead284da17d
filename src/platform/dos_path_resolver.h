// The one place where DOS paths become host paths and back. Drives map through NIMB_DRIVE_X,
// backslashes become slashes, and each component is matched without regard to letter case when
// the exact name is absent, as the board's file system does not distinguish case.
//
// Paths travel in DOS capitals, so two host entries that differ only in letter case (boards in
// csA and csa) must not be taken for each other. A host path the door was given (its program,
// the current directory, NIMB_DOORDIR, --dropfile, a nimb.toml path; a drive's mapping is used
// as it is) keeps its own spelling: a component in capitals that stands for one of its entries
// is that entry, whatever else the directory holds. Any other name takes its exact spelling when
// that exists, else the one entry that matches it letter case aside; where several match and
// none exactly, the name is a clash: none of them is used, and the path cannot be opened.
//
// A directory that can be entered but not listed (a sysop's home of mode 711 on a shared host)
// cannot be searched. There the exact name still opens, and so does a name as the door was given
// it in a host path, and a name in capitals or in small letters, as DOS and Unix habits write
// them.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimb {

// Host paths the door was given in their true spelling, the first few of them.
class KnownSpellings {
 public:
  // Remembers an absolute host path; others are not kept.
  void Remember(std::string_view hostPath);
  // An entry of a directory as a remembered path spells it, and how many of the components
  // asked for that path matches from there on, letter case aside.
  struct Entry {
    std::string name;
    std::size_t matched = 0;
  };
  // The entries of `dir` that the remembered paths through it spell for `names` (a path's
  // components from the entry on): each path that matches at least the first.
  std::vector<Entry> EntriesOf(std::string_view dir, std::span<const std::string> names) const;

 private:
  static constexpr std::size_t kLimit = 32;
  std::vector<std::string> paths_;
};

// A name that matches several entries of a directory letter case aside and none exactly.
struct NameClash {
  std::string dir;                   // the host directory
  std::string name;                  // the name asked for
  std::vector<std::string> entries;  // the entries it matches
  bool last = false;                 // the name is the path's last component (the file's own)
  // "csA, csa in /srv: each is CSA letter case aside and none is spelled so; the door uses
  // neither".
  std::string Describe() const;
};

class DosPathResolver {
 public:
  using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

  explicit DosPathResolver(EnvLookup env) : env_(std::move(env)) {}

  // Host path for a DOS path, relative paths taken from `hostCurrentDir`; nullopt when it names
  // a drive that has no mapping. Existing entries are found whatever their letter case; a name
  // that does not exist yet keeps the spelling given. A component that clashes stays as given
  // and, when `clash` is handed in, is described there (the first one).
  std::optional<std::string> ToHost(std::string_view dosPath, std::string_view hostCurrentDir,
                                    std::optional<NameClash>* clash = nullptr) const;

  // DOS form of an absolute host path: through the longest drive mapping that contains it
  // (C:\DOORS\ZOMBREL), else the host path with backslashes and no drive (\HOME\SYSOP). The
  // host path's spelling is remembered for ToHost.
  std::string ToDos(std::string_view hostPath);
  // Remembers an absolute host path's spelling for ToHost, as ToDos does.
  void Remember(std::string_view hostPath) { known_.Remember(hostPath); }

 private:
  std::optional<std::string> DriveRoot(char drive) const;
  // The directory `dir` + `name` as it exists, letter case ignored. The match is kept and
  // checked again the next time, so that the directories above each file the door opens are
  // not read over and over; the exact name still wins when it appears. A clash is noted in
  // `clash` when that is still empty.
  // `names` are the path's components from the directory's own on.
  std::string MatchDirectory(const std::string& dir, std::span<const std::string> names,
                             std::optional<NameClash>& clash) const;

  EnvLookup env_;
  KnownSpellings known_;
  mutable std::map<std::string, std::string> directories_;
};

// The entry of `dir` that `name` stands for, by the rules above: `name` itself when nothing
// matches, or when several entries match and none is named exactly (then `clashing` holds them).
// Where `dir` cannot be listed only `name`, its spellings in `known`, `name` in capitals and in
// small letters can be tried.
struct EntryMatch {
  std::string name;
  std::vector<std::string> clashing;
};
EntryMatch MatchEntry(const std::string& dir, const std::string& name,
                      const KnownSpellings* known = nullptr);

}  // namespace nimb
