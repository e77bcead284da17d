// A directory of a test's own, removed with all it holds when the test ends, however it ends;
// and whole files read and written as bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nimb::test {

class TempDir {
 public:
  // A new directory under the system's temporary directory, named from `prefix`.
  explicit TempDir(std::string_view prefix = "zombrel-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Creates or replaces the file; throws when it cannot be written.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nimb::test
