// The runner of the board's command lines as a test records it: no program starts, unless a rig
// with the door's runner hands the lines on to it (RunWith).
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
    if (runner_) runner_->RunCommand(command);
  }

  void RunWith(CommandRunner& runner) { runner_ = &runner; }

  std::vector<std::string> lines;
  // Runs at each command, as the program would (it may write, or look at the screens).
  std::function<void(std::string_view)> onRun;

 private:
  CommandRunner* runner_ = nullptr;
};

}  // namespace nimb::test
