// The layers of the source tree, as every #include line must respect them: a folder includes
// its own headers and those of the layers below it, never one above. The build enforces the
// same graph (each library sees only the headers of the libraries it links); this test states
// it where a reader, and CI, sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// Each layer and the layers it may include (itself always). The framework's layers stack up;
// the POSIX and simulated backends stand beside each other on the platform seams, and only the
// program's main (and tests) may reach the POSIX ones.
const std::map<std::string, std::set<std::string>>& AllowedIncludes() {
  static const std::map<std::string, std::set<std::string>> allowed = [] {
    const std::vector<std::string> stack = {"support", "platform", "board", "terminal", "markup",
                                            "console", "door",     "chat",  "pager"};
    std::map<std::string, std::set<std::string>> graph;
    std::set<std::string> below;
    for (const std::string& layer : stack) {
      below.insert(layer);
      graph[layer] = below;
    }
    graph["platform/posix"] = {"support", "platform", "platform/posix"};
    graph["platform/sim"] = {"support", "platform", "platform/sim"};
    graph["main"] = below;
    graph["main"].insert("platform/posix");
    // The board tool attaches to a door's console with the door's own presenter and keyboard;
    // its web console lives in its own folder web/.
    graph["tools/nimbtool"] = {"support",        "platform", "platform/posix", "board", "pager",
                               "tools/nimbtool", "web"};
    graph["tools/artgen"] = {"tools/artgen"};
    return graph;
  }();
  return allowed;
}

// The layer a file belongs to, from its path below the source root.
std::string LayerOf(const fs::path& relative) {
  const std::string path = relative.generic_string();
  if (path == "src/main.cpp") return "main";
  for (const char* side : {"src/platform/posix/", "src/platform/sim/"}) {
    if (path.starts_with(side)) return std::string(side).substr(4, std::string(side).size() - 5);
  }
  for (const char* tool : {"tools/nimbtool/", "tools/artgen/"}) {
    if (path.starts_with(tool)) return std::string(tool).substr(0, std::string(tool).size() - 1);
  }
  const std::string inSrc = path.substr(4);
  return inSrc.substr(0, inSrc.find('/'));
}

// The layer an include names: its folder ("board/records.h" is board); a bare name is the
// including folder's own.
std::string LayerNamed(const std::string& include, const std::string& from) {
  for (const char* side : {"platform/posix/", "platform/sim/"}) {
    if (include.starts_with(side)) return std::string(side).substr(0, std::string(side).size() - 1);
  }
  const auto slash = include.find('/');
  if (slash == std::string::npos) return from;
  return include.substr(0, slash);
}

struct Arrow {
  std::string file;
  std::string include;
};

std::vector<Arrow> UpwardIncludes(const fs::path& root) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Arrow> upward;
  for (const char* top : {"src", "tools/nimbtool", "tools/artgen"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      const fs::path relative = fs::relative(entry.path(), root);
      const std::string layer = LayerOf(relative);
      const auto allowed = AllowedIncludes().find(layer);
      std::ifstream in(entry.path());
      std::string line;
      std::smatch match;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, match, kInclude)) continue;
        const std::string include = match[1];
        if (allowed == AllowedIncludes().end() ||
            !allowed->second.contains(LayerNamed(include, layer)) ||
            include.find("..") != std::string::npos) {
          upward.push_back({relative.generic_string(), include});
        }
      }
    }
  }
  return upward;
}

TEST(IncludeLayersTest, NoIncludeRunsUp) {
  const std::vector<Arrow> upward = UpwardIncludes(SOURCE_ROOT);
  for (const Arrow& arrow : upward) {
    ADD_FAILURE() << arrow.file << " includes \"" << arrow.include
                  << "\", which its layer may not see";
  }
}

TEST(IncludeLayersTest, FilesAreSortedIntoTheirLayers) {
  const std::pair<const char*, const char*> cases[] = {
      {"src/main.cpp", "main"},
      {"src/support/text.cpp", "support"},
      {"src/platform/clock.h", "platform"},
      {"src/platform/posix/tty_line.cpp", "platform/posix"},
      {"src/platform/sim/sim_os.h", "platform/sim"},
      {"src/door/door.h", "door"},
      {"tools/nimbtool/cli.cpp", "tools/nimbtool"},
      {"tools/artgen/canvas.h", "tools/artgen"},
  };
  for (const auto& [file, layer] : cases) EXPECT_EQ(LayerOf(file), layer) << file;
  EXPECT_EQ(LayerNamed("platform/posix/tty_line.h", "main"), "platform/posix");
  EXPECT_EQ(LayerNamed("board/records.h", "terminal"), "board");
  EXPECT_EQ(LayerNamed("cli.h", "tools/nimbtool"), "tools/nimbtool");
}

// The rule itself can fail: an include of the pager from the support layer, or of the door from
// the terminal, is found.
TEST(IncludeLayersTest, AnUpwardIncludeIsFound) {
  const fs::path root = fs::temp_directory_path() / "include_layers_test";
  fs::remove_all(root);
  fs::create_directories(root / "src/support");
  fs::create_directories(root / "src/terminal");
  fs::create_directories(root / "tools/nimbtool");
  fs::create_directories(root / "tools/artgen");
  std::ofstream(root / "src/support/text.cpp") << "#include \"support/text.h\"\n"
                                               << "#include \"pager/pager.h\"\n";
  std::ofstream(root / "src/terminal/x.h") << "  #  include \"door/door.h\"\n"
                                           << "#include \"board/records.h\"\n";
  const std::vector<Arrow> upward = UpwardIncludes(root);
  fs::remove_all(root);
  ASSERT_EQ(upward.size(), 2u);
  std::set<std::string> found;
  for (const Arrow& arrow : upward) found.insert(arrow.include);
  EXPECT_EQ(found, (std::set<std::string>{"pager/pager.h", "door/door.h"}));
}

}  // namespace
}  // namespace nimb::test
