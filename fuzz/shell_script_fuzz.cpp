// The script a command line gives a shell, from arbitrary text with inserted values among it: a
// line is refused with a reason, or each value is in the environment, in order, and referred to
// in the script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/shell_script.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  std::vector<nimb::CommandPiece> pieces;
  std::vector<std::string> values;
  // Pieces of the sysop's text, each followed or not by an inserted value.
  while (!input.Empty()) {
    for (const char c : input.Piece()) pieces.push_back({c, false});
    if (!input.Flag()) continue;
    const std::string value(input.Piece());
    if (value.empty()) continue;
    if (!pieces.empty() && pieces.back().inserted) {
      values.back() += value;
    } else {
      values.push_back(value);
    }
    for (const char c : value) pieces.push_back({c, true});
  }
  const nimb::ShellScript script = nimb::MakeShellScript(pieces);
  if (!script.refusal.empty()) return 0;
  nimb::fuzz::Require(script.environment.size() == values.size(), "a value went missing");
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string name = std::string(nimb::kInsertedValuePrefix) + std::to_string(i + 1);
    nimb::fuzz::Require(script.environment[i].first == name, "a value under another name");
    nimb::fuzz::Require(script.environment[i].second == values[i], "a value changed");
    nimb::fuzz::Require(script.text.find("${" + name + "}") != std::string::npos,
                        "a value without its reference");
  }
  return 0;
}
