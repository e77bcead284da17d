#include "platform/dos_path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <span>
#include <vector>

#include "support/text.h"

namespace nimb {

namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link whose target is gone still counts as an entry.
  return lstat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// ASCII letters only: host names are UTF-8.
std::string InLetterCase(std::string_view name, bool capitals) {
  std::string changed(name);
  for (char& c : changed) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters, and changing one alone would
    // corrupt the name.
    if (byte < 0x80) c = static_cast<char>(capitals ? std::toupper(byte) : std::tolower(byte));
  }
  return changed;
}

bool InCapitals(std::string_view name) {
  // A name without ASCII letters, such as "123", counts as capitals too.
  return InLetterCase(name, true) == name;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The entries of `dir` that are `name` letter case aside, other than `name` itself. A directory
// that cannot be listed: only names can be tried, `name` in capitals and in small letters.
std::vector<std::string> EntriesLike(const std::string& dir, const std::string& name) {
  std::vector<std::string> found;
  DIR* opened = opendir(dir.empty() ? "." : dir.c_str());
  if (opened == nullptr) {
    // Only a refused listing leaves names worth trying; a directory that is missing, for one,
    // yields no entries.
    if (errno != EACCES) return found;
    for (const std::string& candidate : {InLetterCase(name, true), InLetterCase(name, false)}) {
      if (candidate != name && !Contains(found, candidate) && Exists(Join(dir, candidate))) {
        found.push_back(candidate);
      }
    }
    return found;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opened, closedir);
  while (const dirent* entry = readdir(handle.get())) {
    if (entry->d_name != name && EqualIgnoringCase(entry->d_name, name)) {
      found.emplace_back(entry->d_name);
    }
  }
  // readdir gives no fixed order; sorting keeps the entries of a clash in the same order each
  // time.
  std::sort(found.begin(), found.end());
  return found;
}

// The spelling of a host path the door was given that `names` (a path's components from this
// one on) stand for in `dir`, of the given paths that match most of them: the name itself when
// it is one, else the only one when the name is in capitals (the door's own upper-casing) or
// has no entry of its exact spelling.
std::optional<std::string> GivenSpelling(const std::string& dir, std::span<const std::string> names,
                                         const KnownSpellings& known) {
  const std::string& name = names.front();
  std::vector<KnownSpellings::Entry> given = known.EntriesOf(dir.empty() ? "." : dir, names);
  // A remembered path may have been removed or renamed since, and its old spelling must neither
  // win nor make the choice ambiguous.
  std::erase_if(
      given, [&dir](const KnownSpellings::Entry& entry) { return !Exists(Join(dir, entry.name)); });
  std::size_t deepest = 0;
  // With /srv/csA/node1 and /srv/csa/node2 remembered, CSA\NODE1 in /srv matches two components of
  // the first and one of the second, so only csA stays a candidate.
  for (const auto& entry : given) deepest = std::max(deepest, entry.matched);
  std::vector<std::string> spellings;
  for (const auto& entry : given) {
    if (entry.matched == deepest && !Contains(spellings, entry.name)) {
      spellings.push_back(entry.name);
    }
  }
  if (Contains(spellings, name)) return name;
  // A name in mixed or small letters that exists as written is left alone, so a remembered csA
  // does not take over an existing Csa.
  if (spellings.size() == 1 && (InCapitals(name) || !Exists(Join(dir, name)))) {
    return spellings.front();
  }
  return std::nullopt;
}

// MatchEntry with the components that follow `names.front()` in the path, which tell the given
// paths apart.
EntryMatch MatchComponent(const std::string& dir, std::span<const std::string> names,
                          const KnownSpellings* known) {
  const std::string& name = names.front();
  if (name == "." || name == "..") return {name, {}};
  // This comes before the exact check, so a name in capitals can resolve to a remembered csA even
  // where an entry CSA exists as well.
  if (known) {
    if (auto given = GivenSpelling(dir, names, *known)) return {*given, {}};
  }
  if (Exists(Join(dir, name))) return {name, {}};
  std::vector<std::string> like = EntriesLike(dir, name);
  if (like.size() == 1) return {like.front(), {}};
  if (like.empty()) return {name, {}};
  return {name, std::move(like)};
}

}  // namespace

std::string NameClash::Describe() const {
  std::string line;
  for (const std::string& entry : entries) {
    if (!line.empty()) line += ", ";
    line += entry;
  }
  return line + " in " + (dir.empty() ? "." : dir) + ": each is " + name +
         " letter case aside and none is spelled so; the door uses none of them";
}

void KnownSpellings::Remember(std::string_view hostPath) {
  // Once the limit is reached new paths are dropped and the earlier ones stay.
  if (hostPath.empty() || hostPath.front() != '/' || paths_.size() >= kLimit) return;
  std::string path = WithoutTrailingSlash(std::string(hostPath));
  for (const std::string& known : paths_) {
    if (known == path) return;
  }
  paths_.push_back(std::move(path));
}

std::vector<KnownSpellings::Entry> KnownSpellings::EntriesOf(
    std::string_view dir, std::span<const std::string> names) const {
  // The closing slash keeps /srv/bbs from matching a remembered path under /srv/bbs2.
  const std::string prefix = dir.ends_with('/') ? std::string(dir) : std::string(dir) + "/";
  std::vector<Entry> entries;
  for (const std::string& path : paths_) {
    if (!path.starts_with(prefix)) continue;
    std::string_view rest = std::string_view(path).substr(prefix.size());
    const std::string_view entry = rest.substr(0, rest.find('/'));
    std::size_t matched = 0;
    while (matched < names.size() && !rest.empty()) {
      const std::string_view part = rest.substr(0, rest.find('/'));
      if (part.empty() || !EqualIgnoringCase(part, names[matched])) break;
      ++matched;
      // The last component has no slash after it, so the step is capped at what is left.
      rest.remove_prefix(std::min(rest.size(), part.size() + 1));
    }
    if (matched > 0) entries.push_back({std::string(entry), matched});
  }
  return entries;
}

EntryMatch MatchEntry(const std::string& dir, const std::string& name,
                      const KnownSpellings* known) {
  return MatchComponent(dir, std::span<const std::string>(&name, 1), known);
}

std::string DosPathResolver::MatchDirectory(const std::string& dir,
                                            std::span<const std::string> names,
                                            std::optional<NameClash>& clash) const {
  const std::string& name = names.front();
  const std::string asked = Join(dir, name);
  if (name == "." || name == "..") return asked;
  if (auto given = GivenSpelling(dir, names, known_)) return Join(dir, *given);
  if (Exists(asked)) return asked;
  const auto kept = directories_.find(asked);
  // The kept directory may have vanished since; then the search below runs again.
  if (kept != directories_.end() && Exists(kept->second)) return kept->second;
  // No known spellings are passed, since GivenSpelling has already found nothing for this name
  // above.
  EntryMatch match = MatchComponent(dir, names, nullptr);
  if (!match.clashing.empty()) {
    if (!clash) clash = NameClash{dir, name, std::move(match.clashing), false};
    return asked;
  }
  const std::string found = Join(dir, match.name);
  // Only a match under another spelling is kept. A name that was not found is searched for again
  // next time, so a directory created later is noticed.
  if (found != asked) directories_[asked] = found;
  return found;
}

std::optional<std::string> DosPathResolver::DriveRoot(char drive) const {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  auto root = env_(std::string("NIMB_DRIVE_") + letter);
  if (!root || root->empty()) return std::nullopt;
  return WithoutTrailingSlash(*root);
}

std::optional<std::string> DosPathResolver::ToHost(std::string_view dosPath,
                                                   std::string_view hostCurrentDir,
                                                   std::optional<NameClash>* clash) const {
  std::string base;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    auto root = DriveRoot(rest[0]);
    if (!root) return std::nullopt;
    base = *root;
    // What follows the colon is taken from the drive's root whether or not a slash comes first:
    // C:FOO and C:\FOO give the same host path.
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    base = "/";
  } else {
    base = std::string(hostCurrentDir);
  }
  std::vector<std::string> components;
  std::string component;
  for (char c : rest) {
    if (c != '\\' && c != '/') {
      component += c;
    } else if (!component.empty()) {
      components.push_back(std::move(component));
      // A moved-from string has no guaranteed content, so it is emptied before the next component.
      component.clear();
    }
  }
  // A path that ends in a slash has no file name, and all its components are resolved as
  // directories.
  const bool endsInName = !component.empty();
  if (endsInName) components.push_back(std::move(component));
  std::string path = base.empty() ? "." : base;
  std::optional<NameClash> found;
  const std::span<const std::string> names(components);
  const std::size_t directories = components.size() - (endsInName ? 1 : 0);
  for (std::size_t i = 0; i < directories; ++i) {
    // The components still to come go along, as they help choose between remembered paths. A
    // directory that clashes or is missing stays as written, and the walk goes on beneath it.
    path = MatchDirectory(path, names.subspan(i), found);
  }
  if (endsInName) {
    // The file's own name is looked up afresh on each call and its match is not kept.
    EntryMatch match = MatchComponent(path, names.last(1), &known_);
    if (!match.clashing.empty() && !found) {
      found = NameClash{path, components.back(), std::move(match.clashing), true};
    }
    path = Join(path, match.name);
  }
  if (clash) *clash = std::move(found);
  return path;
}

std::string DosPathResolver::ToDos(std::string_view hostPath) {
  known_.Remember(hostPath);
  std::string host = WithoutTrailingSlash(std::string(hostPath));
  std::string best;
  char bestDrive = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    auto root = DriveRoot(drive);
    if (!root) continue;
    // The character after the root must be a slash, or /srv/bbs would claim /srv/bbs2. A root of
    // "/" already ends in one.
    const bool inside =
        host == *root || (host.size() > root->size() && host.compare(0, root->size(), *root) == 0 &&
                          (host[root->size()] == '/' || *root == "/"));
    // With C on /srv and D on /srv/doors, /srv/doors/x becomes D:\x. Of two drives with the same
    // root, the earlier letter wins.
    if (inside && root->size() > best.size()) {
      best = *root;
      bestDrive = drive;
    }
  }
  // For a root of "/" the leading slash is kept, as it becomes the backslash after the colon.
  std::string rest = bestDrive ? host.substr(best == "/" ? 0 : best.size()) : host;
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  if (!bestDrive) return rest.empty() ? "\\" : rest;
  std::string dos = std::string(1, bestDrive) + ":";
  return rest.empty() ? dos + "\\" : dos + rest;
}

}  // namespace nimb
