// The secrets of `nimbtool web`: a token that lets a browser act as the sysop and one that lets
// it only watch, each of 256 bits from the system's random source, kept in a file of mode 0600
// that only this user may read. A browser shows one once, in the link; from then on it holds it
// in a cookie. Renewing them revokes every link and cookie given before.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace nimbtool::web {

enum class Access { None, Sysop, ViewOnly };

// A new token: 64 hexadecimal digits from getrandom().
std::string NewToken();
// Compares two secrets in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

class TokenStore {
 public:
  explicit TokenStore(std::filesystem::path file) : file_(std::move(file)) {}

  // Reads the file, making it with new tokens when it is missing; throws FileError for a file
  // that others may read or write, or that does not hold two tokens.
  void Load();
  // New tokens, written to the file (made anew, mode 0600).
  void Renew();
  // Reads the file again when it changed since (another `nimbtool web --new-token`); true
  // when the tokens are not those of before.
  bool ReloadIfChanged();

  Access Check(std::string_view presented) const;
  const std::string& SysopToken() const { return sysop_; }
  const std::string& ViewToken() const { return view_; }
  const std::filesystem::path& File() const { return file_; }

 private:
  void Write();
  void Read();

  std::filesystem::path file_;
  std::string sysop_;
  std::string view_;
  struct timespec changed_ {};
  ino_t inode_ = 0;
};

}  // namespace nimbtool::web
