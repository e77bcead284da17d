// Screen files: found by name in the caller's terminal mode, shown through the output device
// with page prompts and stop keys; displays nest through the markup's show-file code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/short_str.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class CommPort;
class ConsoleEmulator;
class KeyInput;
class LanguageTexts;
class Os;
class OutputDevice;
class SysopNotes;
class TextOutput;
class Waits;

// What DisplayFile answers: 0 shown to the end, 1 no file, 2 the stop answer at a page prompt,
// any other value the stop key that ended the display.
using DisplayResult = std::uint8_t;
inline constexpr DisplayResult kDisplayShown = 0;
inline constexpr DisplayResult kDisplayNotFound = 1;
inline constexpr DisplayResult kDisplayAnsweredStop = 2;

// Displays nest through the markup's show-file code at most this deep.
inline constexpr std::size_t kMaxDisplayNesting = 8;
// The most of a screen file a display shows: far beyond any screen or animation drawn for a
// caller. A longer file (a giant sparse one) is shown as if it ended there, and named once.
inline constexpr std::uint64_t kScreenFileBound = 16 * 1024 * 1024;

class ScreenDisplay {
 public:
  // The files are found through the caller's modes, the language's text directory and the
  // board's; they are written through the standard output and the device that can be stopped,
  // and read the keys (stop keys, page prompts) and the caller's line (the drain at the end).
  struct Parts {
    Os& os;
    const CallerRecord& caller;
    const LanguageTexts& language;
    const BoardConfig& board;
    TextOutput& out;
    OutputDevice& device;
    ConsoleEmulator& console;
    KeyInput& keys;
    CommPort& port;
    Waits& waits;
    SysopNotes& notes;
  };
  explicit ScreenDisplay(const Parts& parts) : parts_(parts) {}

  DisplayResult DisplayFile(std::string_view name, std::string_view stopKeys, std::uint8_t pause);

  bool DisplayActive = false;
  std::uint8_t CurrentDisplayPause = 0;

 private:
  enum class PromptAnswer { Continue, Stop, NonStop };
  PromptAnswer PagePrompt(const ShortStr& prompt);
  DisplayResult FinishOutermost(std::string_view stopKeys);

  Parts parts_;
  // The files being shown, outermost first (full DOS paths in capitals).
  std::vector<std::string> showing_;
};

}  // namespace nimb
