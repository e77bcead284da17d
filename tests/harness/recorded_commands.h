// The runner of the board's command lines as a test records it: no program starts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "markup/command_runner.h"

namespace nimb::test {

class RecordedCommands final : public CommandRunner {
 public:
  void RunCommand(std::string_view command) override {
    lines.emplace_back(command);
    if (onRun) onRun(command);
  }

  std::vector<std::string> lines;
  // Runs at each command, as the program would (it may write, or look at the screens).
  std::function<void(std::string_view)> onRun;
};

}  // namespace nimb::test
