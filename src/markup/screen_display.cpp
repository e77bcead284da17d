#include "markup/screen_display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/language_texts.h"
#include "board/sysop_notes.h"
#include "platform/file_problem.h"
#include "platform/os.h"
#include "platform/waits.h"
#include "support/dos_path.h"
#include "support/text.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"
#include "terminal/console_emulator.h"
#include "terminal/key_input.h"
#include "terminal/output_device.h"

namespace nimb {

namespace {

// The file is read in large blocks, but the device is handed the pieces it always got: cut at
// every 128-byte offset of the file (a centring code is recognised only at the start of a
// piece).
constexpr std::size_t kReadBlock = 16384;
constexpr std::size_t kPiece = 128;
constexpr char kEndOfText = '\x1A';
constexpr std::size_t kSauceRecordSize = 128;
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::size_t kSauceCommentCountAt = 104;
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kCommentLineSize = 64;

// Where the text from `start` to `end` of `bytes` ends: at its first Ctrl-Z, or at `end`.
std::size_t TextEnd(const char* bytes, std::size_t start, std::size_t end) {
  const void* found = std::memchr(bytes + start, kEndOfText, end - start);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : end;
}

// The bytes of a screen file that are its text: all of it, unless it ends in a SAUCE record
// (title, author and sizes that art programs append), which with its comment block and the
// Ctrl-Z before them is left out. The file is read from its start again afterwards.
std::uint64_t ShownSize(File& file) {
  const std::uint64_t size = file.Size();
  std::uint64_t shown = size;
  std::array<char, kSauceRecordSize> record{};
  if (size >= kSauceRecordSize && file.Seek(size - kSauceRecordSize) &&
      file.Read(record.data(), record.size()) == static_cast<long>(record.size()) &&
      std::string_view(record.data(), kSauceId.size()) == kSauceId) {
    shown = size - kSauceRecordSize;
    const std::uint64_t comments =
        static_cast<unsigned char>(record[kSauceCommentCountAt]) * kCommentLineSize +
        kCommentId.size();
    std::array<char, 5> id{};
    if (record[kSauceCommentCountAt] != 0 && shown >= comments && file.Seek(shown - comments) &&
        file.Read(id.data(), id.size()) == static_cast<long>(id.size()) &&
        std::string_view(id.data(), id.size()) == kCommentId) {
      shown -= comments;
    }
    char last = 0;
    if (shown > 0 && file.Seek(shown - 1) && file.Read(&last, 1) == 1 && last == kEndOfText) {
      --shown;
    }
  }
  file.Seek(0);
  return shown;
}

bool UsedAsGiven(std::string_view name) {
  return name.find_first_of("\\/.") != std::string_view::npos;
}

// The search for a screen name in the caller's terminal mode: each candidate tried in turn,
// a candidate tried while another file is open replacing it.
class ScreenSearch {
 public:
  explicit ScreenSearch(const ScreenDisplay::Parts& parts) : parts_(parts) {}

  std::unique_ptr<File> Find(std::string_view name) {
    if (UsedAsGiven(name)) {
      Try(name);
      return std::move(open_);
    }
    const bool rip = parts_.caller.Record.RipMode != 0;
    const bool avatar = parts_.caller.AvatarEnabled;
    const bool ansi = parts_.caller.AnsiEnabled;
    const ShortStr text = WithBackslash(parts_.language.LanguageTextDir().view());
    Try(text + name + ".NMB");
    if (rip) Try(text + name + ".RIP");
    if (avatar && !open_) Try(text + name + ".AVT");
    if (ansi && !open_) Try(text + name + ".ANS");
    if (!open_ || (!ansi && !avatar)) Try(text + name + ".ASC");
    for (const ShortStr& dir : {parts_.board.DoorDir, ShortStr(),
                                WithBackslash(parts_.board.Config.TextFilesDir.view())}) {
      if (!open_) Try(dir + name + ".NMB");
      if (avatar && !open_) Try(dir + name + ".AVT");
      if (ansi && !open_) Try(dir + name + ".ANS");
      if (!open_) Try(dir + name + ".ASC");
    }
    if (!open_) Try(name);
    return std::move(open_);
  }

 private:
  void Try(const ShortStr& path) { Try(path.view()); }
  void Try(std::string_view path) {
    open_.reset();
    open_ = parts_.os.Open(path, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting)
                .file;
    found_ = open_ ? ExpandPath(path, parts_.os.CurrentDir()).str() : std::string();
  }

 public:
  // The full DOS path of the file Find opened, in capitals.
  const std::string& Found() const { return found_; }

 private:
  const ScreenDisplay::Parts& parts_;
  std::unique_ptr<File> open_;
  std::string found_;
};

// Counts the lines of a paused display as the bytes go by.
struct PageCounter {
  int line = 1;
  int column = 1;

  void Count(std::uint8_t byte) {
    if (column == 80) {
      ++line;
      column = 0;
      return;
    }
    switch (byte) {
      case 7:
        break;
      case 8:
        if (column > 1) --column;
        break;
      case 10:
        ++line;
        break;
      case 12:
        line = column = 0;
        break;
      case 13:
        column = 1;
        break;
      default:
        ++column;
    }
  }
};

}  // namespace

DisplayResult ScreenDisplay::DisplayFile(std::string_view name, std::string_view stopKeys,
                                         std::uint8_t pause) {
  const bool nested = DisplayActive;
  // However many pattern repeats the file holds, together they produce a bounded output.
  const RepeatBound repeats(parts_.device);
  DisplayActive = true;
  CurrentDisplayPause = pause;
  ScreenSearch search(parts_);
  std::unique_ptr<File> file = search.Find(name);
  // A screen that shows itself (or two that show each other) is refused, and so is a display
  // nested deeper than kMaxDisplayNesting.
  const bool refused =
      file && (showing_.size() >= kMaxDisplayNesting ||
               std::find(showing_.begin(), showing_.end(), search.Found()) != showing_.end());
  if (!file || refused) {
    if (!nested) DisplayActive = false;
    return kDisplayNotFound;
  }
  showing_.push_back(search.Found());
  struct Shown {
    std::vector<std::string>& showing;
    ~Shown() { showing.pop_back(); }
  } shown{showing_};
  ShortStr prompt = parts_.language.LanguageText(kTextContinuePrompt);
  prompt.cut(80);
  KeyInput& keys = parts_.keys;
  if (!nested) keys.SetStopKeys(stopKeys);
  const int screenLength = parts_.caller.Record.ScreenLength;
  // A screen of 0 or 1 lines could never show a byte between two prompts: no pausing then.
  bool pausing = pause != 0 && screenLength > 1;
  PageCounter counter;
  std::vector<char> buffer(kReadBlock);
  std::uint64_t bufferAt = 0;  // the file offset of buffer[0]
  std::size_t start = 0;
  std::size_t end = 0;
  bool ended = false;
  std::uint64_t unread = ShownSize(*file);
  if (unread > kScreenFileBound) {
    unread = kScreenFileBound;
    parts_.notes.ExplainOnce(FileProblem(parts_.os, search.Found(),
                                         "is longer than " + std::to_string(kScreenFileBound) +
                                             " bytes: the door showed it only so far"));
  }
  for (;;) {
    if (start == end) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), unread));
      const long got = ended || wanted == 0 ? 0 : file->Read(buffer.data(), wanted);
      if (got <= 0) ended = true;  // a read error counts as the end
      bufferAt += end;
      start = 0;
      end = got > 0 ? static_cast<std::size_t>(got) : 0;
      unread -= end;
    }
    if (start == end && ended) break;
    // Output stopped by a stop key (or by the outer display's): a nested display ends too,
    // rather than wait for the answer to a page prompt nobody can see.
    if (parts_.device.Stopped()) break;
    // A Ctrl-Z ends the text, unless it is an argument of a code being collected (an AVATAR
    // repeat count or colour): nothing behind the end is shown or carried out.
    if (buffer[start] == kEndOfText) {
      if (!parts_.device.InsideCode()) break;
      parts_.out.Write(std::string_view(buffer.data() + start, 1));
      if (pausing) counter.Count(static_cast<std::uint8_t>(buffer[start]));
      ++start;
      continue;
    }
    const std::size_t pieceEnd =
        std::min(end, start + kPiece - static_cast<std::size_t>((bufferAt + start) % kPiece));
    const std::size_t textEnd = TextEnd(buffer.data(), start, pieceEnd);
    if (!pausing) {
      parts_.out.Write(std::string_view(buffer.data() + start, textEnd - start));
      start = textEnd;
      continue;
    }
    const std::size_t from = start;
    while (start < textEnd && counter.line < screenLength) {
      counter.Count(static_cast<std::uint8_t>(buffer[start++]));
    }
    parts_.out.Write(std::string_view(buffer.data() + from, start - from));
    if (counter.line == screenLength) {
      const PromptAnswer answer = PagePrompt(prompt);
      if (answer == PromptAnswer::Stop) {
        if (!nested) {
          parts_.device.StopKeys.clear();
          parts_.device.DropUnfinished();
          DisplayActive = false;
        }
        return kDisplayAnsweredStop;
      }
      counter.line = 1;
      if (answer == PromptAnswer::NonStop) pausing = false;
    }
  }
  file.reset();
  if (nested) return kDisplayShown;
  // What the file began and did not finish ends with it.
  parts_.device.DropUnfinished();
  return FinishOutermost(stopKeys);
}

DisplayResult ScreenDisplay::FinishOutermost(std::string_view stopKeys) {
  KeyInput& keys = parts_.keys;
  CommPort& port = parts_.port;
  DisplayResult result = kDisplayShown;
  if (!stopKeys.empty() && keys.StopRequested()) result = keys.WaitStop();
  // Let the caller's output drain; a stop key ends the wait. Both sides are brought up to date
  // first, which writes out what the line collected and looks at it again: a display that has
  // sent everything ends at once. Without stop keys the line's own wait does it (keys left
  // unread would wake an idle wait at once, over and over).
  parts_.waits.Idle(0);
  if (stopKeys.empty()) {
    if (port.CarrierPresent()) port.WaitOutputDrained();
  } else {
    while (port.CarrierPresent() && (port.PortStatus() & kStatusOutputEmpty) == 0) {
      if (keys.StopRequested()) break;
      parts_.waits.Idle(10);
    }
  }
  if (keys.StopRequested()) result = keys.WaitStop();
  keys.SetStopKeys("");
  keys.FlushInput();
  DisplayActive = false;
  return result;
}

ScreenDisplay::PromptAnswer ScreenDisplay::PagePrompt(const ShortStr& prompt) {
  const std::uint8_t attribute = parts_.console.TextAttr;
  const std::string_view shown = prompt.size() > 4 ? prompt.view().substr(4) : std::string_view();
  parts_.out.Write("`A7:");
  parts_.out.Write(shown);
  auto answerKey = [&](std::size_t i) {
    return i < prompt.size() ? UpCaseChar(prompt[i]) : static_cast<char>(0xFF);
  };
  PromptAnswer answer = PromptAnswer::Continue;
  for (;;) {
    std::uint8_t key = parts_.keys.ReadKey();
    if (key == 0) {
      parts_.keys.ReadKey();
      continue;
    }
    const char pressed = key == 13 ? answerKey(0) : UpCaseChar(static_cast<char>(key));
    if (pressed == answerKey(0)) break;
    if (pressed == answerKey(1)) {
      answer = PromptAnswer::Stop;
      break;
    }
    if (pressed == answerKey(2)) {
      answer = PromptAnswer::NonStop;
      break;
    }
  }
  parts_.out.Write(("`A" + NumToText(attribute) + ":").view());
  for (std::size_t i = 4; i < prompt.size(); ++i) parts_.out.Write("\b \b");
  return answer;
}

}  // namespace nimb
