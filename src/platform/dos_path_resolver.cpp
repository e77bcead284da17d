#include "platform/dos_path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>

#include "support/text.h"

namespace nimb {

namespace {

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

}  // namespace

std::string MatchEntry(const std::string& dir, const std::string& name) {
  if (name == "." || name == ".." || Exists(Join(dir, name))) return name;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (!handle) return name;
  while (const dirent* entry = readdir(handle.get())) {
    if (EqualIgnoringCase(entry->d_name, name)) return entry->d_name;
  }
  return name;
}

std::string DosPathResolver::MatchDirectory(const std::string& dir, const std::string& name) const {
  const std::string asked = Join(dir, name);
  if (name == "." || name == ".." || Exists(asked)) return asked;
  const auto kept = directories_.find(asked);
  if (kept != directories_.end() && Exists(kept->second)) return kept->second;
  const std::string found = Join(dir, MatchEntry(dir, name));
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
    if (c != '\\' && c != '/') {
      component += c;
    } else if (!component.empty()) {
      path = MatchDirectory(path, component);
      component.clear();
    }
  }
  if (!component.empty()) path = Join(path, MatchEntry(path, component));
  return path;
}

std::string DosPathResolver::ToDos(std::string_view hostPath) const {
  std::string host = WithoutTrailingSlash(std::string(hostPath));
  std::string best;
  char bestDrive = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    auto root = DriveRoot(drive);
    if (!root) continue;
    const bool inside =
        host == *root || (host.size() > root->size() && host.compare(0, root->size(), *root) == 0 &&
                          (host[root->size()] == '/' || *root == "/"));
    if (inside && root->size() > best.size()) {
      best = *root;
      bestDrive = drive;
    }
  }
  std::string rest = bestDrive ? host.substr(best == "/" ? 0 : best.size()) : host;
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  if (!bestDrive) return rest.empty() ? "\\" : rest;
  std::string dos = std::string(1, bestDrive) + ":";
  return rest.empty() ? dos + "\\" : dos + rest;
}

}  // namespace nimb
