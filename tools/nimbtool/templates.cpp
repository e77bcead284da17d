/*
 * Finds the directory of template files and fills a new door directory from it. MakeDoorDir asks
 * TemplateDir for the source, refuses a directory that already has a configuration, then copies
 * the templates and adds the empty files. Failures to create or copy are thrown as FileError with
 * the target path.
 */
#include "templates.h"

#include <unistd.h>

#include <climits>
#include <string>
#include <system_error>

#include "errors.h"
#include "file_io.h"

namespace nimbtool {

namespace fs = std::filesystem;

namespace {

fs::path OwnDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length comes from n.
  return fs::path(std::string(buffer, static_cast<std::size_t>(n))).parent_path();
}

void Copy(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  if (error) throw FileError(to.string() + ": " + error.message());
}

}  // namespace

fs::path TemplateDir() {
  // OwnDirectory has already dropped the program's name; this parent drops bin, so
  // /usr/bin/nimbtool looks in /usr/share/zombrel.
  const fs::path installed = OwnDirectory().parent_path() / "share" / "zombrel";
  if (fs::exists(installed / "DIE_ZOMB.CFG")) return installed;
  return NIMBTOOL_SOURCE_SHARE;
}

void MakeDoorDir(const fs::path& dir) {
  const fs::path templates = TemplateDir();
  // Tested before anything is created, so a refusal changes nothing on disk.
  if (fs::exists(EntryIgnoringCase(dir, "DIE_ZOMB.CFG"))) {
    throw UsageError(dir.string() +
                     " already holds a DIE_ZOMB.CFG: newdoor makes a new door directory and "
                     "replaces nothing");
  }
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) throw FileError(dir.string() + ": " + error.message());
  for (const char* name : {"DIE_ZOMB.CFG", "nimb.toml", "NOPAGE.DAT.sample"}) {
    Copy(templates / name, dir / name);
  }
  Copy(templates / "ANSIS", dir / "ANSIS");
  // The no-page list starts empty: the sample's names are examples, not callers to keep quiet.
  for (const char* empty : {"NOPAGE.DAT", "ZOMB.LOG"}) {
    if (!fs::exists(EntryIgnoringCase(dir, empty))) WriteFileBytes(dir / empty, {});
  }
}

}  // namespace nimbtool
