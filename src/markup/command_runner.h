// Runs a command line of the board's (an external program): the sysop's console implements it
// for the markup's text command code.
#pragma once

#include <string_view>

namespace nimb {

class CommandRunner {
 public:
  virtual void RunCommand(std::string_view command) = 0;

 protected:
  ~CommandRunner() = default;
};

}  // namespace nimb
