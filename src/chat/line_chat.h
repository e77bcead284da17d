// The line chat, for any terminal: both sides type into one shared line that scrolls up the
// screen like a teletype, each side in its own colour, long lines wrapped at 79 columns after
// their last blank or hyphen; the sysop's ^A opens and closes the capture log.
#pragma once

#include "chat/chat_form.h"
#include "support/short_str.h"

namespace nimb {

class CallerRecord;
class CaptureLog;
class ConsoleEmulator;
class Input;
class LanguageTexts;
class TextOutput;
struct ChatKey;
struct DoorOptions;

// A chat line breaks when it reaches this length.
inline constexpr std::size_t kLineChatWidth = 79;

class LineChat {
 public:
  // The keys of both sides, the standard output (both screens) and the local console (the
  // sysop's screen alone), the capture log, and the caller's terminal, colours and texts.
  struct Parts {
    Input& keys;
    TextOutput& out;
    ConsoleEmulator& console;
    CaptureLog& capture;
    const CallerRecord& caller;
    const DoorOptions& options;
    const LanguageTexts& language;
  };
  explicit LineChat(const Parts& parts) : parts_(parts) {}

  // Runs until the sysop's ESC (Ended) or ^S (Switch); the capture is closed on the way out,
  // also when the door ends during the chat, with the line being typed.
  ChatEnd Run();

 private:
  void Start();
  void TakeKey(const ChatKey& key);
  void Append(char c);
  // The line has reached 79 characters: it ends, its last word carried to the next line.
  void Wrap();
  // The line ends on both screens and, while capturing, in the log.
  void FinishLine(std::string_view line);

  Parts parts_;
  ShortStr line_ = ShortStr::WithCapacity(kLineChatWidth + 1);
  bool previousLocal_ = true;
};

}  // namespace nimb
