// scripts/demo.sh without a terminal, as CI runs it: the demo caller gives a reason, the page
// runs out unanswered, the caller declines the emergency page, and the script shows the
// pager's log and the caller's screens, every line within 80 columns.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/temp_dir.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Characters, not bytes: the screens are UTF-8.
std::size_t Columns(const std::string& utf8) {
  std::size_t columns = 0;
  for (unsigned char byte : utf8) columns += (byte & 0xC0) != 0x80;
  return columns;
}

// The lines after the heading `-- name`, up to the next heading.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.starts_with("-- ")) {
      inside = line == "-- " + name;
      continue;
    }
    if (inside) section.push_back(line);
  }
  return section;
}

bool HasLineWith(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(DemoScript, WithoutATerminalTheCallerPagesAndDeclinesTheEmergencyPage) {
  TempDir run("zombrel-demo");
  ProcessOptions options;
  options.env = {{"ZOMBREL_DEMO_BUILD", fs::path(ZOMBREL_BINARY).parent_path().string()},
                 {"ZOMBREL_DEMO_RUN", (run / "demo").string()}};
  const ProcessResult result = RunProcess({"/bin/bash", SOURCE_ROOT "/scripts/demo.sh"}, options,
                                          Deadline(std::chrono::minutes(2)));
  ASSERT_FALSE(result.timedOut) << result.out << result.err;
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0) << result.err;

  const std::vector<std::string> lines = Lines(result.out);
  for (const std::string& line : lines) EXPECT_LE(Columns(line), 80u) << line;

  const std::vector<std::string> pagerLog = Section(lines, "door/ZOMB.LOG");
  for (const char* entry :
       {"REASON ENTERED FOR CHAT: Testing the pager", "sYSOP wAS pAGED bUT dID nOT rEPLY",
        "uSER dECIDED nOT tO eMERGENCY pAGE"}) {
    EXPECT_TRUE(HasLineWith(pagerLog, entry)) << entry << "\n" << result.out;
  }

  const auto reasonScreen =
      Section(lines, "the caller's screen: the main screen, the reason typed");
  EXPECT_TRUE(HasLineWith(reasonScreen, "│ Testing the pager....")) << result.out;
  const auto offerScreen =
      Section(lines, "the caller's screen: the emergency offer after the unanswered page");
  EXPECT_TRUE(HasLineWith(offerScreen, "Page anyway, with the emergency password?")) << result.out;
  EXPECT_TRUE(HasLineWith(offerScreen, "Yes, page         No thanks")) << result.out;
  // The caller's output stays where the script says it is.
  EXPECT_GT(fs::file_size(run / "demo" / "caller.ans"), 0u);
}

}  // namespace
}  // namespace nimb::test
