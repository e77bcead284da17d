/*
 * Keeps a text record of the chat in a file the sysop names at the local console. The open file is
 * itself the on/off state: Open sets it once a file is ready, Close drops it, and WriteLine does
 * nothing without it. Text for the file goes through Append, which hands a failed write to
 * FailOnFile, while prompts and notices go to the console alone.
 */
#include "chat/capture_log.h"

#include "platform/file_problem.h"

#include "board/caller_record.h"
#include "board/date_texts.h"
#include "door/input.h"
#include "platform/os.h"
#include "support/failures.h"
#include "support/text.h"
#include "terminal/console_emulator.h"

namespace nimb {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
// Style 4 of FormatDate: 21-Dec-26.
constexpr std::uint8_t kHeaderDateStyle = 4;

}  // namespace

CaptureLog::CaptureLog(const Parts& parts) : parts_(parts) {}

// Defined here because the header only declares File, and unique_ptr needs the complete type to
// delete it.
CaptureLog::~CaptureLog() = default;

void CaptureLog::Open() {
  StartLocalLine();
  parts_.console.Write("\xFE Logfilename: ");
  const ShortStr name = ReadName();
  if (name.empty()) {
    Notice("\xFE CANCELED");
    return;
  }
  Os& os = parts_.os;
  // An existing file is tried first, since CreateTruncate would empty a log that is already there.
  OpenResult opened =
      os.Open(name.view(), FileAccess::Write, ShareMode::Compatibility, Disposition::OpenExisting);
  if (opened) {
    // Without this seek the new header would overwrite the start of the old log.
    if (!opened.file->Seek(opened.file->Size())) FailOnFile(os, name.view(), kDosWriteError);
    Notice("\xFE Appending to existing logfile.");
  } else {
    opened = os.Open(name.view(), FileAccess::Write, ShareMode::Compatibility,
                     Disposition::CreateTruncate);
    if (!opened) {
      Notice("\xFE Error creating file.");
      return;
    }
    Notice("\xFE Logfile created.");
  }
  // Both members are set before the first Append, which writes through file_ and names name_ in a
  // failure.
  file_ = std::move(opened.file);
  name_ = name;
  const DateTexts& dates = parts_.dates;
  Append("\r\n");
  Append(("\xFE Logfile opened at " + dates.TimeText(true) + " on " +
          dates.FormatDate(dates.TodayText().view(), kHeaderDateStyle) + "\r\n")
             .view());
  Append(("\xFE Chatting with user: " + parts_.caller.Record.UserName.get() + "\r\n").view());
  Append((RepeatChar('\xC4', kCaptureRuleWidth) + "\r\n").view());
}

void CaptureLog::WriteLine(std::string_view line) {
  if (!On()) return;
  Append(line);
  Append("\r\n");
}

void CaptureLog::Close(std::string_view unfinished) {
  if (!On()) return;
  StartLocalLine();
  Notice("\xFE Logfile closed.");
  // Written before the reset, because WriteLine needs the file open; an empty text still adds a
  // line break.
  WriteLine(unfinished);
  file_.reset();
}

ShortStr CaptureLog::ReadName() {
  ConsoleEmulator& console = parts_.console;
  ShortStr name = ShortStr::WithCapacity(kCaptureNameLength);
  Input& keys = parts_.keys;
  for (;;) {
    const std::uint8_t key = keys.ReadSysopKey();
    if (key == 0) {
      keys.ReadSysopKey();  // an extended key's scan code: the key is dropped
    } else if (key == kEnter) {
      break;
    } else if (key == kBackspace) {
      if (!name.empty()) {
        name.cut(name.size() - 1);
        console.Write("\b \b");
      }
    } else if (key >= ' ' && name.size() < kCaptureNameLength) {
      // Control codes and anything past the length limit are dropped without an echo, so the
      // screen matches the name.
      name.push_back(static_cast<char>(key));
      console.WriteChar(static_cast<char>(key));
    }
  }
  console.Write("\r\n");
  // A name of spaces alone trims to nothing, which Open takes as a cancel.
  return Trim(name.view());
}

void CaptureLog::StartLocalLine() {
  if (parts_.console.WhereX() != 1) parts_.console.Write("\r\n");
}

void CaptureLog::Notice(std::string_view text) {
  parts_.console.Write(text);
  parts_.console.Write("\r\n");
}

void CaptureLog::Append(std::string_view text) {
  if (!file_->Write(text.data(), text.size())) FailOnFile(parts_.os, name_.view(), kDosWriteError);
}

}  // namespace nimb
