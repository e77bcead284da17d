/*
 * Looks up numbered texts in a .RAL file and falls back on a built-in table where the file has
 * none. LoadLanguage chooses the file by the caller's language number and keeps it open with its
 * size and text count. Each lookup then reads the file through FileText, gets the default from
 * StoredText where needed, and has ColouredRalText add the colour code. With no file open, lookups
 * give the defaults. TakeStartTexts copies its texts into members, so it must follow LoadLanguage
 * to pick up the file's wording.
 */
#include "board/language_texts.h"

#include <algorithm>
#include <array>
#include <utility>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/door_log.h"
#include "board/door_options.h"
#include "platform/waits.h"
#include "support/text.h"
#include "support/text_output.h"

namespace nimb {

namespace {

using Entry = std::pair<std::uint16_t, std::string_view>;

// Sorted by number.
constexpr std::array<Entry, 87> kDefaults = {{
    {1, "Y Yes"},
    {2, "N No"},
    {37, "Sorry, but your access to this system has been suspended by the sysop."},
    {40, "minutes"},
    {64, "Sorry, daily time limit exceeded -- call back tomorrow."},
    {65, "WARNING -- Time remaining:"},
    {66, "* User Inactivity Timeout, Disconnecting *"},
    {67, "You are about to be disconnected for inactivity!"},
    {68, "YN= Continue? [Yes/no/=]"},
    {69, "Sysop breaking in for a chat:"},
    {71, "Sysop chat mode ended"},
    {98, "Choose a user (enter the line number): "},
    {99, "Sorry, there isn't anyone on that line"},
    {100, "doesn't wish to be disturbed."},
    {102, "Message to"},
    {104, "Aborted."},
    {105, "Processing..."},
    {106, "Message sent"},
    {117, "ON "},
    {118, "OFF"},
    {168, "Callers On-Line to"},
    {169, "Name                         Line   BaudRate   Status     Location"},
    {170, "Browsing"},
    {171, "File Xfer"},
    {172, "Messages"},
    {173, "Door"},
    {174, "Sysop Chat"},
    {175, "Quest'naire"},
    {251, "Sunday"},
    {252, "Monday"},
    {253, "Tuesday"},
    {254, "Wednesday"},
    {255, "Thursday"},
    {256, "Friday"},
    {257, "Saturday"},
    {258, "Press (Enter) to continue:"},
    {272, "There is no message text!"},
    {273, "Delete starting at line #"},
    {274, "Delete ending   at line #"},
    {275, "Enter line # to edit"},
    {276, "Maximum length exceeded!"},
    {283, "Begin your message now. Words are wrapped automaticaly."},
    {284, "Maximum of"},
    {285, "lines"},
    {286, "characters per line"},
    {287, "Functions available:"},
    {288, "lines in text"},
    {289, "D Delete"},
    {290, "E Edit line"},
    {291, "R Replace"},
    {292, "I Insert"},
    {293, "H Help"},
    {294, "C Continue"},
    {295, "L List text"},
    {296, "S Save"},
    {297, "Q Quit"},
    {298, "Select:"},
    {299, "Are you sure"},
    {301, "Saving message to disk ..."},
    {302, "Subject :"},
    {303, "Enter the name to use :"},
    {304, "Verifying user ..."},
    {305, "You can't use another user's name!"},
    {306, "You can't use that name, try another"},
    {307, "To      :"},
    {322, "From    :"},
    {332, "Private"},
    {384, "Jan"},
    {385, "Feb"},
    {386, "Mar"},
    {387, "Apr"},
    {388, "May"},
    {389, "Jun"},
    {390, "Jul"},
    {391, "Aug"},
    {392, "Sep"},
    {393, "Oct"},
    {394, "Nov"},
    {395, "Dec"},
    {477, "DD-MM-YY"},
    {478, "MM-DD-YY"},
    {479, "YY-MM-DD"},
    {480, "DD-Mmm-YY"},
    {489, "Nobody"},
    {651, "Unknown"},
    {652, "Male"},
    {653, "Female"},
}};

// DefaultLanguageText searches by halves, so an entry out of order could hide others; this stops
// the build instead. Equal numbers would pass, and the first of them would be found.
static_assert(std::is_sorted(kDefaults.begin(), kDefaults.end(),
                             [](const Entry& a, const Entry& b) { return a.first < b.first; }));

}  // namespace

std::string_view DefaultLanguageText(std::uint16_t n) {
  const auto found =
      std::lower_bound(kDefaults.begin(), kDefaults.end(), n,
                       [](const Entry& e, std::uint16_t key) { return e.first < key; });
  // lower_bound gives the first entry not below n, which may be a later one: 38 lands on 40. Hence
  // the second comparison, and an empty view for a number without a default.
  return found != kDefaults.end() && found->first == n ? found->second : std::string_view();
}

std::size_t DefaultLanguageTextCount() {
  return kDefaults.size();
}

std::optional<RalSpan> RalTextSpan(std::uint64_t start, std::uint64_t end, std::uint64_t fileSize) {
  // Refusing start >= end also keeps the unsigned subtraction below from wrapping.
  if (end > fileSize || start >= end) return std::nullopt;
  // The first byte is the colour, hence the 1 taken off: start 100 and end 111 give the colour at
  // 100 and 10 characters after it. With end 101 the length is 0, a colour without text.
  return RalSpan{
      start, static_cast<std::size_t>(std::min<std::uint64_t>(end - start - 1, kRalTextMaxLength))};
}

RalText DecodeRalText(std::uint8_t colour, std::string_view stored) {
  stored = stored.substr(0, kRalTextMaxLength);
  RalText text;
  text.colour = colour;
  // Looked for in the stored text before its end is trimmed.
  text.heldKeyMarker = stored.find(kRalKeyMarker) != std::string_view::npos;
  // The length 2 is given because the literal starts with a NUL, which would otherwise end it at
  // once. Such bytes are dropped only at the end; a text of nothing else becomes empty, and
  // StoredText then puts in the default.
  const std::size_t kept = stored.find_last_not_of(std::string_view("\0\xFF", 2));
  text.text = stored.substr(0, kept == std::string_view::npos ? 0 : kept + 1);
  return text;
}

ShortStr ColouredRalText(const RalText& text, bool coloursOn) {
  // A text of its colour byte alone stays empty, so that the default stands in for it.
  if (!coloursOn || text.colour == 0 || text.text.empty()) return ShortStr(text.text);
  const std::string code = "`A" + std::to_string(text.colour) + ":";
  std::string result = text.text;
  // With a held marker the code goes behind the first blank, so the leading characters stay in
  // front: colour 14 makes "YN= Continue?" into "YN= `A14:Continue?". Without a marker, or without
  // a blank, it goes to the very start.
  const std::size_t space = text.heldKeyMarker ? text.text.find(' ') : std::string::npos;
  result.insert(space == std::string::npos ? 0 : space + 1, code);
  return ShortStr(result);
}

namespace {

// Also the distance between records in the list file, which starts with record 1 and has no
// header.
constexpr std::size_t kLanguageRecordSize = sizeof(LanguageRecord);

// A u16 at `offset`; nullopt when the read fails.
std::optional<std::uint16_t> ReadWord(File& file, std::uint64_t offset) {
  std::uint8_t bytes[2] = {};
  // A short read counts as failed, so half a word is never used.
  if (!file.Seek(offset) || file.Read(bytes, sizeof bytes) != static_cast<long>(sizeof bytes)) {
    return std::nullopt;
  }
  // The low byte comes first in the file: 0x34 0x12 gives 0x1234 whatever the byte order of the
  // host.
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

LanguageTexts::LanguageTexts(const Parts& parts) : parts_(parts) {
  record_.LanguageName = "Default";
}

LanguageTexts::~LanguageTexts() = default;

OpenResult LanguageTexts::OpenReadOnly(std::string_view path) {
  return parts_.os.Open(path, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
}

// The start directory goes first, so its list wins when both directories have one.
OpenResult LanguageTexts::OpenLanguageList() {
  OpenResult opened = OpenReadOnly((parts_.board.StartDir + "Language.Ra").view());
  if (!opened) opened = OpenReadOnly((parts_.board.SystemDir + "Language.Ra").view());
  return opened;
}

bool LanguageTexts::FindLanguage(std::uint8_t k) {
  OpenResult list = OpenLanguageList();
  if (!list) return false;
  // Languages count from 1. The division drops an incomplete record at the end of the list, so k
  // must name a whole one.
  if (k == 0 || k > list.file->Size() / kLanguageRecordSize) return false;
  nimb::LanguageRecord record{};
  if (!list.file->Seek(std::uint64_t{k - 1u} * kLanguageRecordSize) ||
      list.file->Read(RecordBytes(record), kLanguageRecordSize) !=
          static_cast<long>(kLanguageRecordSize)) {
    return false;
  }
  // Set before the language file is tried, so after a false result record_ may name a file that
  // does not open. LoadLanguage replaces it in its next attempt.
  record_ = record;
  list.file.reset();
  // Opened only as a test and closed again on return; LoadLanguage opens the file that it keeps.
  return static_cast<bool>(OpenReadOnly(record_.LanguageFile.view()));
}

void LanguageTexts::LoadLanguage() {
  const DoorOptions& options = parts_.options;
  ExitInfoRecord& caller = parts_.caller.Record;
  // The change is made in the caller's record itself, so it outlasts this call.
  if (caller.LanguageNumber == 0) caller.LanguageNumber = 1;
  if (!FindLanguage(caller.LanguageNumber)) {
    if (options.ShowLanguageWarnings) {
      parts_.out.WriteLine("Unable to use requested .RAL file. Trying language 1.");
      parts_.waits.Delay(1000);
    }
    // When language 1 stands in, the caller's number stays as asked for; only the last fallback
    // sets it to 0.
    if (!FindLanguage(1)) {
      if (options.ShowLanguageWarnings) {
        parts_.out.WriteLine(
            (ShortStr("Unable to use language 1. Trying ") + options.DefaultLanguageFile).view());
      }
      caller.LanguageNumber = 0;
      record_.LanguageName = "Default";
      record_.LanguageFile = Trim(options.DefaultLanguageFile.view()).view();
      if (record_.LanguageFile.empty() || !OpenReadOnly(record_.LanguageFile.view())) {
        // This switch silences the log entry as well as the screen.
        if (options.ShowLanguageWarnings) {
          constexpr std::string_view kWarning =
              "WARNING: Unable to open any .RAL file. Some text may be suppressed!";
          parts_.out.WriteLine(kWarning);
          parts_.waits.Delay(1000);
          parts_.log.WriteDoorLog(kWarning);
        }
        return;
      }
    }
  }
  if (record_.LanguageFile.empty()) return;
  OpenResult opened = OpenReadOnly(record_.LanguageFile.view());
  if (!opened) return;
  file_ = std::move(opened.file);
  // The file is held deny-write for the run, so its size stays as found.
  fileSize_ = file_->Size();
  // The file starts with its number of texts. If that cannot be read, the count is 0 and each
  // lookup gives a default.
  count_ = ReadWord(*file_, 0).value_or(0);
}

void LanguageTexts::CloseLanguage() {
  file_.reset();
  fileSize_ = 0;
  count_ = 0;
}

// Tells two kinds of nothing apart: an empty RalText when the file has no such text, and nullopt
// when a read fails.
std::optional<RalText> LanguageTexts::FileText(TextNumber n) const {
  if (!file_ || n == 0 || n > count_) return RalText{};
  // The index entries of text n and the next one; the last text ends at the end of the file.
  const std::uint64_t entryAt = 2u * std::uint64_t{n};
  // The entry of text n is at byte 2n, behind the count. With 3 texts, text 2 needs bytes 4 to 7
  // and text 3 only bytes 6 and 7, so the index must reach 8 for both.
  const std::uint64_t indexEnd = entryAt + (n < count_ ? 4u : 2u);
  if (indexEnd > fileSize_) return RalText{};
  const auto entry = ReadWord(*file_, entryAt);
  // The 0 for the last text only keeps it from looking like a failed read; its end comes from the
  // file size.
  const auto next = n < count_ ? ReadWord(*file_, entryAt + 2) : std::optional<std::uint16_t>(0);
  if (!entry || !next) return std::nullopt;
  const std::uint64_t end = n < count_ ? RalTextStart(*next) : fileSize_;
  const auto span = RalTextSpan(RalTextStart(*entry), end, fileSize_);
  // Entries that run backwards or past the end of the file count as no text.
  if (!span) return RalText{};
  // One byte more than the text, so that the colour is fetched in the same read.
  std::string bytes(span->length + 1, '\0');
  if (!file_->Seek(span->colourAt) ||
      file_->Read(bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
    return std::nullopt;
  }
  return DecodeRalText(static_cast<std::uint8_t>(bytes[0]), std::string_view(bytes).substr(1));
}

RalText LanguageTexts::StoredText(TextNumber n) const {
  std::optional<RalText> stored = FileText(n);
  // A failed read shows nothing; the default is for a text the file does not have.
  if (!stored) return RalText{};
  // A text of its colour byte alone (or none in the file) gives the built-in default.
  if (stored->text.empty()) return RalText{0, std::string(DefaultLanguageText(n)), false};
  // Colour 0 makes ColouredRalText add no code, which is why LanguageText can pass true.
  if (!parts_.options.LanguageColoursOn) stored->colour = 0;
  return *stored;
}

ShortStr LanguageTexts::LanguageText(TextNumber n) const {
  return ColouredRalText(StoredText(n), true);
}

ShortStr LanguageTexts::PlainLanguageText(TextNumber n) const {
  return ShortStr(StoredText(n).text);
}

// The members are copies and do not follow a later LoadLanguage or CloseLanguage.
void LanguageTexts::TakeStartTexts() {
  ChatStartText = LanguageText(kTextChatStart);
  ChatEndText = LanguageText(kTextChatEnd);
  ShellLeaveText = ShortStr("\r\n") + LanguageText(kTextShellLeave) + "\r\n";
  ShellReturnText = ShortStr("\r\n") + LanguageText(kTextShellReturn) + "\r\n";
}

}  // namespace nimb
