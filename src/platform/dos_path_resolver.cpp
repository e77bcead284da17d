#include "platform/dos_path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

#include "support/text.h"

namespace nimb {

namespace {

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool Exists(const std::string& path) {
  struct stat info {};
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
    if (byte < 0x80) c = static_cast<char>(capitals ? std::toupper(byte) : std::tolower(byte));
  }
  return changed;
}

// A directory that cannot be listed: only names can be tried.
std::string TryNames(const std::string& dir, const std::string& name, const KnownSpellings* known) {
  std::vector<std::string> names;
  if (known) {
    if (auto spelled = known->EntryOf(dir.empty() ? "." : dir, name)) names.push_back(*spelled);
  }
  names.push_back(InLetterCase(name, true));
  names.push_back(InLetterCase(name, false));
  for (const std::string& candidate : names) {
    if (Exists(Join(dir, candidate))) return candidate;
  }
  // With no candidate on disk the caller gets its own spelling back, which is then the name a new
  // file receives.
  return name;
}

}  // namespace

void KnownSpellings::Remember(std::string_view hostPath) {
  // Once 32 paths are held, later ones are ignored; nothing is pushed out to make room.
  if (hostPath.empty() || hostPath.front() != '/' || paths_.size() >= kLimit) return;
  std::string path = WithoutTrailingSlash(std::string(hostPath));
  for (const std::string& known : paths_) {
    if (known == path) return;
  }
  paths_.push_back(std::move(path));
}

std::optional<std::string> KnownSpellings::EntryOf(std::string_view dir,
                                                   std::string_view name) const {
  // The closing slash keeps "/home/al" from matching inside "/home/alice". With "/home/Bob/door"
  // remembered, dir "/home" and name "BOB" leave "Bob/door" and give "Bob".
  const std::string prefix = dir.ends_with('/') ? std::string(dir) : std::string(dir) + "/";
  for (const std::string& path : paths_) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(path).substr(prefix.size());
    const std::string_view entry = rest.substr(0, rest.find('/'));
    if (!entry.empty() && EqualIgnoringCase(entry, name)) return std::string(entry);
  }
  return std::nullopt;
}

std::string MatchEntry(const std::string& dir, const std::string& name,
                       const KnownSpellings* known) {
  if (name == "." || name == ".." || Exists(Join(dir, name))) return name;
  DIR* opened = opendir(dir.empty() ? "." : dir.c_str());
  // Only a refused permission leads to guessing names; a directory that fails to open for another
  // reason gives the name back as it came.
  if (opened == nullptr) return errno == EACCES ? TryNames(dir, name, known) : name;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opened, closedir);
  while (const dirent* entry = readdir(handle.get())) {
    // Where several entries differ only in letter case, the first that readdir delivers wins, in
    // whatever order the file system lists them.
    if (EqualIgnoringCase(entry->d_name, name)) return entry->d_name;
  }
  return name;
}

std::string DosPathResolver::MatchDirectory(const std::string& dir, const std::string& name) const {
  const std::string asked = Join(dir, name);
  if (name == "." || name == ".." || Exists(asked)) return asked;
  const auto kept = directories_.find(asked);
  // A kept match whose directory has since gone is searched for again, and a new find replaces it
  // below.
  if (kept != directories_.end() && Exists(kept->second)) return kept->second;
  const std::string found = Join(dir, MatchEntry(dir, name, &known_));
  // A name that matched nothing comes back unchanged and is not kept, so a directory created later
  // is still found.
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
                                                   std::string_view hostCurrentDir) const {
  std::string base;
  std::string_view rest = dosPath;
  // A drive path starts at the drive's root with or without a separator: "C:FOO" and "C:\FOO" give
  // the same host path.
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    auto root = DriveRoot(rest[0]);
    if (!root) return std::nullopt;
    base = *root;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    base = "/";
  } else {
    base = std::string(hostCurrentDir);
  }
  std::string path = base.empty() ? "." : base;
  std::string component;
  for (char c : rest) {
    // Separators that follow each other leave the component empty and are skipped, so "A\\B"
    // resolves like "A\B".
    if (c != '\\' && c != '/') {
      component += c;
    } else if (!component.empty()) {
      path = MatchDirectory(path, component);
      component.clear();
    }
  }
  if (!component.empty()) path = Join(path, MatchEntry(path, component, &known_));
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
    // The character after the root must be a slash: "/srv/bbs" holds "/srv/bbs/x" but not
    // "/srv/bbs2". The root "/" holds every absolute path.
    const bool inside =
        host == *root || (host.size() > root->size() && host.compare(0, root->size(), *root) == 0 &&
                          (host[root->size()] == '/' || *root == "/"));
    // Of two drives with the same root the earlier letter wins, as only a longer root replaces the
    // best.
    if (inside && root->size() > best.size()) {
      best = *root;
      bestDrive = drive;
    }
  }
  // The rest must keep its leading slash. Root "/srv" cuts 4 characters from "/srv/a" and leaves
  // "/a"; root "/" cuts none, since its slash is also the separator.
  std::string rest = bestDrive ? host.substr(best == "/" ? 0 : best.size()) : host;
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  if (!bestDrive) return rest.empty() ? "\\" : rest;
  std::string dos = std::string(1, bestDrive) + ":";
  return rest.empty() ? dos + "\\" : dos + rest;
}

}  // namespace nimb
