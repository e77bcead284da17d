/*
 * Reads and writes files whole, as binary streams, and turns a failure into a FileError that names
 * the path. A stream tells only that something failed, so the reason is taken from errno, which
 * has to be cleared before the stream is opened lest an older error be reported. RemoveFile gets
 * its reason from an error_code instead.
 */
#include "file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "errors.h"
#include "platform/dos_path_resolver.h"

namespace nimbtool {

namespace {

[[noreturn]] void Fail(const char* what, const std::filesystem::path& path) {
  throw FileError(std::string("cannot ") + what + " " + path.string() + ": " +
                  std::strerror(errno));
}

}  // namespace

std::string ReadFileText(const std::filesystem::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("read", path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail("read", path);
  return text;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  const std::string text = ReadFileText(path);
  return {text.begin(), text.end()};
}

void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) Fail("write", path);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only now; the check has to
  // come after it.
  out.close();
  if (!out) Fail("write", path);
}

void RemoveFile(const std::filesystem::path& path) {
  // A path that does not exist is no failure: remove returns false and leaves `error` clear.
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) throw FileError("cannot delete " + path.string() + ": " + error.message());
}

std::filesystem::path EntryIgnoringCase(const std::filesystem::path& dir, const std::string& name) {
  return dir / nimb::MatchEntry(dir.string(), name).name;
}

}  // namespace nimbtool
