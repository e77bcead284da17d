// The door's standard output. Until the text output device is installed it reaches the local
// console only, and each line is copied to the sysop's log reader (stderr) in UTF-8, so start-up
// messages are seen in the board's logs when there is no local terminal.
#pragma once

#include <string>
#include <string_view>

namespace nimb {

class ConsoleEmulator;
class Os;

class StandardOutput {
 public:
  StandardOutput(ConsoleEmulator& console, Os& os) : console_(console), os_(os) {}

  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // Sends a pending partial line to stderr.
  void Flush();

 private:
  ConsoleEmulator& console_;
  Os& os_;
  std::string pendingLine_;
};

}  // namespace nimb
