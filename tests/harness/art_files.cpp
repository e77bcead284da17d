/*
 * Gathers art files by extension and gives each a unique name fit for a test, and separately cuts
 * trailing metadata off a picture's bytes. Listing goes directory by directory: paths are filtered
 * and sorted first, then named, so the numbers added to clashing names do not depend on directory
 * order.
 */
#include "harness/art_files.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "harness/temp_dir.h"

namespace nimb::test {

namespace fs = std::filesystem;

namespace {

// The cast matters: std::tolower is undefined for negative char values, which bytes above 127 can
// be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Letters and digits kept, every run of anything else one underscore.
std::string Identifier(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (name.empty() || name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

std::vector<fs::path> FilesIn(const fs::path& dir, std::initializer_list<std::string_view> wanted) {
  std::vector<fs::path> files;
  // With an error code, a missing directory gives an empty list instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string extension = Lower(entry.path().extension().string());
    if (std::find(wanted.begin(), wanted.end(), extension) != wanted.end()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

fs::path ArtFixtureDir() {
  return ART_FIXTURES_DIR;
}

fs::path ArtCorpusDir() {
  return fs::path(CORPUS_DIR) / "ansi";
}

bool ArtCorpusPresent() {
  std::error_code error;
  // The directory test must come first: is_empty returns false on error, so a missing path would
  // otherwise count as present.
  return fs::is_directory(ArtCorpusDir(), error) && !fs::is_empty(ArtCorpusDir(), error);
}

std::vector<ArtFile> ArtFiles(std::initializer_list<std::string_view> extensions) {
  std::vector<ArtFile> files;
  std::set<std::string> names;
  for (const auto& [source, dir] :
       {std::pair{"fixture", ArtFixtureDir()}, std::pair{"corpus", ArtCorpusDir()}}) {
    for (const fs::path& path : FilesIn(dir, extensions)) {
      std::string name = Identifier(std::string(source) + "_" + path.filename().string());
      // Names that only differ in what Identifier drops ("a-b", "a_b") get a number.
      for (int n = 2; names.contains(name); ++n) {
        // After "a-b.ans" takes "fixture_a_b_ans", "a_b.ans" becomes "fixture_a_b_ans_2".
        name = Identifier(std::string(source) + "_" + path.filename().string()) + "_" +
               std::to_string(n);
      }
      names.insert(name);
      files.push_back(ArtFile{path, name});
    }
  }
  return files;
}

std::string ArtPicture(const fs::path& path) {
  std::string text = ReadFile(path);
  if (text.size() >= 128 && text.compare(text.size() - 128, 7, "SAUCE00") == 0) {
    // Byte 104 of the record counts the 64-byte comment lines; unsigned keeps counts above 127
    // positive.
    const auto comments = static_cast<unsigned char>(text[text.size() - 128 + 104]);
    text.resize(text.size() - 128);
    // Two comment lines make 5 + 64 * 2 = 133 bytes, the 5 being the "COMNT" mark. Without that
    // mark at the computed place, nothing more is cut here.
    const std::size_t block = 5 + 64 * std::size_t{comments};
    if (comments > 0 && text.size() >= block &&
        text.compare(text.size() - block, 5, "COMNT") == 0) {
      text.resize(text.size() - block);
    }
  }
  while (!text.empty() && text.back() == '\x1A') text.pop_back();
  return text;
}

void PrintTo(const ArtFile& file, std::ostream* out) {
  *out << file.path.string();
}

}  // namespace nimb::test
