// The numbered texts of the door: from the caller's language file (a .RAL file chosen through
// the board's LANGUAGE.RA), else the built-in English defaults.
//
// A .RAL file, all values little-endian: a u16 count (also the highest text number), then one
// u16 index entry v per text n = 1..count at offset 2n, then the texts. Text n starts at
// s(n) = v - v div 256 with its colour byte (0 = none) and runs up to the start of text n + 1;
// the last text runs to the end of the file. Trailing 0x00 and 0xFF bytes of a text are padding;
// a 0xFF in a text marks a prompt whose first word is its list of answer keys.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/language_numbers.h"
#include "board/records.h"
#include "platform/os.h"
#include "support/short_str.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class DoorLog;
class TextOutput;
class Waits;
struct DoorOptions;

// The built-in default of text n; empty when n has none.
std::string_view DefaultLanguageText(std::uint16_t n);
// How many texts have a built-in default.
std::size_t DefaultLanguageTextCount();

// The most characters of a text that are read.
inline constexpr std::size_t kRalTextMaxLength = 255;
// The marker of a prompt that starts with its answer keys.
inline constexpr char kRalKeyMarker = '\xFF';
// The highest start offset an index entry can give.
inline constexpr std::uint32_t kRalLastStart = 0xFFFF - 0xFFFF / 256;

// The start offset of a text from its index entry.
constexpr std::uint32_t RalTextStart(std::uint16_t entry) {
  return static_cast<std::uint32_t>(entry - entry / 256);
}

// The index entry whose start offset is `start` (at most kRalLastStart): the inverse of
// RalTextStart. Where two entries give the same start (255 and 256 both give 255), the lower.
constexpr std::uint16_t RalIndexEntry(std::uint32_t start) {
  return static_cast<std::uint16_t>(start == 0 ? 0 : start + (start - 1) / 255);
}

// Where a text lies in a file of `fileSize` bytes when it starts at `start` and the next one
// (or the end of the file) at `end`.
struct RalSpan {
  std::uint64_t colourAt = 0;
  std::size_t length = 0;  // the characters behind the colour byte, at most 255
};
// nullopt when the text reaches outside the file, runs backwards or has no room for its colour.
std::optional<RalSpan> RalTextSpan(std::uint64_t start, std::uint64_t end, std::uint64_t fileSize);

// A text as stored: its colour and characters with the padding dropped.
struct RalText {
  std::uint8_t colour = 0;
  std::string text;
  // The stored bytes held 0xFF, the trailing ones counted.
  bool heldKeyMarker = false;
};
RalText DecodeRalText(std::uint8_t colour, std::string_view stored);

// The text as the door shows it: with "`A<colour>:" in front, or right after the first space
// of a prompt that held 0xFF (in front when it has no space); the text alone when the colour is
// 0 or colours are off, and empty when the text is.
ShortStr ColouredRalText(const RalText& text, bool coloursOn);

class LanguageTexts {
 public:
  // What choosing the language uses: the files and the caller's language, the options that
  // govern its messages, where the messages go and how they wait.
  struct Parts {
    Os& os;
    const BoardConfig& board;
    CallerRecord& caller;
    const DoorOptions& options;
    TextOutput& out;
    Waits& waits;
    DoorLog& log;
  };
  explicit LanguageTexts(const Parts& parts);
  ~LanguageTexts();
  LanguageTexts(const LanguageTexts&) = delete;
  LanguageTexts& operator=(const LanguageTexts&) = delete;

  // True when LANGUAGE.RA has record k (counted from 1) and its language file opens; the record
  // is then in LanguageRecord().
  bool FindLanguage(std::uint8_t k);
  // Chooses the caller's language, falling back to language 1 and then to DefaultLanguageFile,
  // and keeps its file open; without any, every text comes from the defaults.
  void LoadLanguage();
  // Closes the language file; from then on every text comes from the defaults.
  void CloseLanguage();

  // Text n with its colour code: the language file's text when it has one, else the built-in
  // default. A failing read gives an empty text and leaves the file open.
  ShortStr LanguageText(TextNumber n) const;
  // Text n as stored: its colour (0 when colours are off or the default stands in) and its
  // characters without a colour code, for texts that are shown inside other texts.
  RalText StoredText(TextNumber n) const;
  // Text n without its colour code (in a date, a log line or the status line).
  ShortStr PlainLanguageText(TextNumber n) const;

  // Texts start-up takes from the language once (TakeStartTexts): the chat's opening and closing
  // lines and the shell's notices to the caller, each shell notice on a line of its own.
  void TakeStartTexts();
  ShortStr ChatStartText;
  ShortStr ChatEndText;
  ShortStr ShellLeaveText;
  ShortStr ShellReturnText;

  // The count of the open language file; 0 while none is open.
  std::uint16_t LanguageTextCount() const { return count_; }
  // The last LANGUAGE.RA record read, or the default language's.
  const nimb::LanguageRecord& LanguageRecord() const { return record_; }
  // The name of the language in use, shown on the status line.
  ShortStr LanguageName() const { return record_.LanguageName.get(); }
  // The directory of the language's screen files.
  ShortStr LanguageTextDir() const { return record_.LanguageTextDir.get(); }

 private:
  OpenResult OpenLanguageList();
  OpenResult OpenReadOnly(std::string_view path);
  // Text n of the open file with its colour code; empty when the file has none, nullopt when a
  // read fails.
  std::optional<RalText> FileText(TextNumber n) const;

  Parts parts_;
  nimb::LanguageRecord record_{};
  std::unique_ptr<File> file_;
  std::uint64_t fileSize_ = 0;
  std::uint16_t count_ = 0;
};

}  // namespace nimb
