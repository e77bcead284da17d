// The door's standard output. Until the text output device is installed it reaches the local
// console only, and each line is copied to the sysop's log reader (stderr) in UTF-8, so start-up
// messages are seen in the board's logs when there is no local terminal.
#pragma once

#include <string>
#include <string_view>

#include "support/text_output.h"

namespace nimb {

class ConsoleEmulator;
class OutputDevice;
class Os;

class StandardOutput final : public TextOutput {
 public:
  StandardOutput(ConsoleEmulator& console, Os& os) : console_(console), os_(os) {}

  void Write(std::string_view text) override;
  void WriteAlert(std::string_view line) override;
  // Sends a pending partial line to stderr.
  void Flush();

  // From here on everything goes through the output device (both sides); Restore puts the
  // local console back.
  void Install(OutputDevice& device) { device_ = &device; }
  void Restore() { device_ = nullptr; }
  bool Installed() const { return device_ != nullptr; }

 private:
  // The local console alone, each line copied to stderr.
  void WriteBeforeDevice(std::string_view text);

  ConsoleEmulator& console_;
  Os& os_;
  OutputDevice* device_ = nullptr;
  std::string pendingLine_;
};

}  // namespace nimb
