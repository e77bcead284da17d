// The backtick codes: a letter and its arguments, carried out on both sides through the screen
// control operations.
#pragma once

#include <string_view>

namespace nimb {

class CallerRecord;
class ConsoleEmulator;
class ScreenControl;

class BacktickCodes {
 public:
  // The caller's terminal (a colour attribute only where it shows colour), the local cursor a
  // relative move counts from, and the screen control that acts on both sides.
  struct Parts {
    const CallerRecord& caller;
    ConsoleEmulator& console;
    ScreenControl& screen;
  };
  explicit BacktickCodes(const Parts& parts) : parts_(parts) {}

  // Carries out a complete code, given without its grave accent and colon ("g1,2").
  void Run(std::string_view code);

 private:
  Parts parts_;
};

}  // namespace nimb
