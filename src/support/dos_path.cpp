/*
 * Makes DOS paths absolute in two stages. Rooted puts the current directory or a drive root in
 * front where the path lacks one; ExpandPath then walks the parts, resolving dots and raising
 * letters. Against C:\DOORS\A, the path ..\LOG\x.txt becomes C:\DOORS\LOG\X.TXT.
 */
#include "support/dos_path.h"

#include <string>
#include <vector>

namespace nimb {

namespace {

bool HasDrive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The rooted form "X:\a\b" or "\a\b" of path, not yet normalised.
std::string Rooted(std::string_view path, std::string_view currentDir) {
  std::string_view currentDrive = HasDrive(currentDir) ? currentDir.substr(0, 2) : "";
  if (HasDrive(path)) {
    std::string_view rest = path.substr(2);
    // With a drive and a root the path is already complete, and the current directory plays no
    // part.
    if (!rest.empty() && IsSeparator(rest[0])) return std::string(path);
    // "X:name" is relative to the current directory when X is the current drive.
    if (currentDrive.size() == 2 && (path[0] & ~0x20) == (currentDrive[0] & ~0x20)) {
      return std::string(currentDir) + "\\" + std::string(rest);
    }
    // No current directory is known for another drive, so its root is used: D:x becomes D:\x.
    return std::string(path.substr(0, 2)) + "\\" + std::string(rest);
  }
  // A rooted path without a drive is a host path from the root, whatever the current drive.
  if (!path.empty() && IsSeparator(path[0])) return std::string(path);
  return std::string(currentDir) + "\\" + std::string(path);
}

}  // namespace

ShortStr ExpandPath(std::string_view path, std::string_view currentDir) {
  const std::string rooted = Rooted(path, currentDir);
  std::string_view rest = rooted;
  const std::string_view drive = HasDrive(rest) ? rest.substr(0, 2) : std::string_view();
  rest.remove_prefix(drive.size());
  std::string result(drive);
  std::vector<std::string> parts;
  std::string part;
  // Ends one part. Empty parts vanish, so doubled separators do no harm, and ".." at the root has
  // no effect.
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : rest) {
    if (IsSeparator(c)) {
      flush();
    } else {
      // Only a-z are raised; accented CP437 letters keep their bytes.
      part += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  const bool trailing = !rest.empty() && IsSeparator(rest.back());
  // The last part has no separator behind it and would be lost without this call.
  flush();
  for (const auto& p : parts) result += "\\" + p;
  if (parts.empty() || trailing) result += "\\";
  if (result.size() == 2 && HasDrive(result)) result += "\\";
  if (!result.empty() && result[0] >= 'a' && result[0] <= 'z')
    result[0] = static_cast<char>(result[0] - 32);
  // The result is cut at 255 bytes without notice.
  return ShortStr(result);
}

ShortStr DirectoryOf(std::string_view path) {
  // Only a backslash counts here, so a path written with forward slashes alone, or C:NAME, gives
  // an empty result.
  const auto slash = path.find_last_of('\\');
  if (slash == std::string_view::npos) return ShortStr();
  return ShortStr(path.substr(0, slash + 1));
}

}  // namespace nimb
