// Art for the screen tests: the fixtures of our own in tests/fixtures/art, always there, and
// the corpus of other people's art, read where it lies (../shared/corpus/ansi) when it is there.
// Every file gets a test name of its own, even two that differ only in their extension.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace nimb::test {

struct ArtFile {
  std::filesystem::path path;
  std::string testName;  // "fixture_sauce_comment_ans", "corpus_icy_Members01_avt"
};

std::filesystem::path ArtFixtureDir();
std::filesystem::path ArtCorpusDir();
// True when the corpus directory holds any file.
bool ArtCorpusPresent();

// The fixtures, then the corpus files, each in name order, whose extension is one of
// `extensions` (lower case, letter case of the file ignored).
std::vector<ArtFile> ArtFiles(std::initializer_list<std::string_view> extensions);

// The picture of an art file: the bytes before its SAUCE record (the 128-byte trailer, the
// comment block before it and the Ctrl-Z before them). An AVATAR picture may hold a Ctrl-Z
// inside a code (a repeat count of 26), so the file is not cut at its first one.
std::string ArtPicture(const std::filesystem::path& path);

// For INSTANTIATE_TEST_SUITE_P.
struct ArtFileTestName {
  std::string operator()(const ::testing::TestParamInfo<ArtFile>& info) const {
    return info.param.testName;
  }
};

// What a failing case prints for its parameter: the file's path.
void PrintTo(const ArtFile& file, std::ostream* out);

}  // namespace nimb::test
