// Helpers of the nimbtool tests: a scratch directory and record images read back through
// door/records.h.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nimbtool/board_writer.h"
#include "nimbtool/cli.h"

namespace nimbtool::test {

// A fixture that gives a test its own directory, created before the body runs and removed with its
// contents afterwards, so tests running side by side don't share files.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six trailing X characters in place, so the pattern has to be a writable
    // string, and it holds the real path only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbtool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

// An entry whose name matches but which carries no bytes is passed over, so it ends in the same
// exception as a missing name.
inline const std::vector<std::uint8_t>& FileOf(const std::vector<BoardFile>& files,
                                               const std::string& name) {
  for (const BoardFile& file : files) {
    if (file.name == name && file.bytes) return *file.bytes;
  }
  throw std::runtime_error("no file " + name);
}

template <typename Record>
Record RecordAt(const std::vector<std::uint8_t>& bytes, std::size_t index = 0) {
  Record record;
  // Records lie back to back, so index 2 needs an image of at least three whole records.
  if (bytes.size() < (index + 1) * sizeof record) throw std::runtime_error("short image");
  std::memcpy(nimb::RecordBytes(record), bytes.data() + index * sizeof record, sizeof record);
  return record;
}

// nimbtool's whole command line run in the process, `input` as its standard input.
struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

inline ToolRun Nimbtool(std::vector<std::string> args, const std::string& input = "") {
  // The program name goes in before argv is built: argv points into these strings, and a later
  // insert could move them.
  args.insert(args.begin(), "nimbtool");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunNimbtool(static_cast<int>(argv.size()), argv.data(), in, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace nimbtool::test
