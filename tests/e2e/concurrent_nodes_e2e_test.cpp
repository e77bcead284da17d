// Eight nodes of one board at once, each a process of its own: all append to the board's system
// log, each rewrites its USERDOES file, and two append to the ZOMB.LOG of one door directory,
// thousands of lines each. No line is torn, interleaved with another or lost, since each line
// goes out as one write to a file opened to append (which the simulated tests check of the
// door's log writers).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/temp_dir.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 8;
constexpr int kLines = 3000;

std::string ReadAll(const fs::path& path) {
  return ReadFile(path);
}

// Each node's lines in the order they appear; fails on a line that is not whole.
std::map<int, std::vector<int>> LinesByNode(const std::string& text) {
  static const std::regex kLine(R"(node (\d+) line (\d+) ([A-Z])\3{119} (\d+))");
  std::map<int, std::vector<int>> lines;
  std::size_t at = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", at)) {
    const std::string line = text.substr(at, end - at);
    std::smatch m;
    if (!std::regex_match(line, m, kLine) || m[1] != m[4]) {
      ADD_FAILURE() << "a torn or mixed line: " << line;
      return lines;
    }
    lines[std::stoi(m[1])].push_back(std::stoi(m[2]));
    at = end + 2;
  }
  EXPECT_EQ(at, text.size()) << "the file ends inside a line";
  return lines;
}

void ExpectEveryLineOnce(const std::map<int, std::vector<int>>& lines,
                         const std::vector<int>& nodes) {
  ASSERT_EQ(lines.size(), nodes.size());
  for (const int node : nodes) {
    SCOPED_TRACE("node " + std::to_string(node));
    const auto found = lines.find(node);
    ASSERT_NE(found, lines.end());
    ASSERT_EQ(found->second.size(), static_cast<std::size_t>(kLines));
    for (int i = 0; i < kLines; ++i) ASSERT_EQ(found->second[i], i) << "lost or out of order";
  }
}

TEST(ConcurrentNodes, EightNodesAppendWholeLinesAndLoseNone) {
  TempDir dir;
  const fs::path systemLog = dir.Path() / "RA.LOG";
  const fs::path pagerLog = dir.Path() / "ZOMB.LOG";
  std::vector<std::unique_ptr<ChildProcess>> nodes;
  for (int node = 1; node <= kNodes; ++node) {
    std::vector<std::string> argv = {
        LOG_APPENDER_BINARY, std::to_string(node), std::to_string(kLines),
        (dir.Path() / ("USERDOES." + std::to_string(node))).string(), systemLog.string()};
    if (node <= 2) argv.push_back(pagerLog.string());
    nodes.push_back(std::make_unique<ChildProcess>(argv, ProcessOptions{}));
  }
  for (auto& node : nodes) {
    const ProcessResult result = node->Wait();
    ASSERT_TRUE(result.exited && result.code == 0) << result.err;
  }
  std::vector<int> all;
  for (int node = 1; node <= kNodes; ++node) all.push_back(node);
  ExpectEveryLineOnce(LinesByNode(ReadAll(systemLog)), all);
  ExpectEveryLineOnce(LinesByNode(ReadAll(pagerLog)), {1, 2});
  for (int node = 1; node <= kNodes; ++node) {
    const auto lines = LinesByNode(ReadAll(dir.Path() / ("USERDOES." + std::to_string(node))));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.begin()->first, node);
    EXPECT_EQ(lines.begin()->second, std::vector<int>{kLines - 1});
  }
}

// What the processes above rely on: each of the door's log lines is one write, to a file
// opened to append (the system log) or in one block (ZOMB.LOG).
TEST(ConcurrentNodes, EachLogLineOfTheDoorIsOneWrite) {
  PageFixture run;
  std::map<std::string, int> writes;
  run.sim.os.writeFails = [&writes](std::string_view path) {
    ++writes[std::string(path)];
    return false;
  };
  run.board.exitInfo.WantsChat = 0;
  ASSERT_EQ(run.RunPage({kReason, kDecline}), 0);
  const auto lineCount = [](const std::string& text) {
    std::size_t n = 0;
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
    return static_cast<int>(n);
  };
  EXPECT_EQ(writes["C:\\RA\\RA.LOG"], lineCount(run.SystemLog()));
  // ZOMB.LOG's run header is one block of three lines, every other line one write.
  EXPECT_EQ(writes["C:\\DOOR\\ZOMB.LOG"], lineCount(run.DoorFile("ZOMB.LOG")) - 2);
}

}  // namespace
}  // namespace nimb::test
