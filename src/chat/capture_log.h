// The capture log: the line chat's record of the conversation in a text file the sysop names.
// Its prompt and notices are for the sysop alone (the local console); the name is read from the
// sysop's keys alone, the caller's waiting on the line meanwhile, in a wait that watches the
// carrier, the time and the sysop's hotkeys as every other does.
#pragma once

#include <memory>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class CallerRecord;
class ConsoleEmulator;
class DateTexts;
class File;
class Input;
class Os;

// The longest name the sysop can type.
inline constexpr std::size_t kCaptureNameLength = 255;
// The rule under the header: as wide as a chat line.
inline constexpr std::size_t kCaptureRuleWidth = 79;

class CaptureLog {
 public:
  // Where the file goes, where the name's keys come from, where the notices are shown, and what
  // the header tells.
  struct Parts {
    Os& os;
    Input& keys;
    ConsoleEmulator& console;
    const DateTexts& dates;
    const CallerRecord& caller;
  };
  explicit CaptureLog(const Parts& parts);
  ~CaptureLog();
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;

  bool On() const { return file_ != nullptr; }

  // OpenCapture: asks for the name, opens the file for appending (or creates it) and writes the
  // header block. An empty name or a file that cannot be made leaves the capture off.
  void Open();
  // WriteCaptureLine: one finished chat line, while the capture is on.
  void WriteLine(std::string_view line);
  // CloseCapture: the unfinished line (possibly empty) is the file's last line.
  void Close(std::string_view unfinished);

 private:
  ShortStr ReadName();
  // A notice starts on a line of its own.
  void StartLocalLine();
  void Notice(std::string_view text);
  // Writes to the open file; a failure ends the door as a run-time failure.
  void Append(std::string_view text);

  Parts parts_;
  std::unique_ptr<File> file_;
  ShortStr name_;
};

}  // namespace nimb
