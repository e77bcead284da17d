/*
 * Reads the settings and the no-page list, appends to the pager's log, and works out where the
 * input field starts and how long it is. The settings carry no names: ReadValues draws them from
 * one ConfigReader in a fixed order, so swapping two calls would give both fields the wrong
 * values. Numbers, characters and texts each use up their line. A file that ends early is noted
 * and read on with empty values, while a malformed number or a failed read ends the reading.
 */
#include "pager/pager_config.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "door/door.h"
#include "platform/file_problem.h"
#include "platform/text_reader.h"
#include "support/text.h"
#include "support/video_buffer.h"

namespace zombrel {

using namespace nimb;

namespace {

// Reads DIE_ZOMB.CFG values the way the door's runtime reads them: a number skips blanks and
// line ends first, so an empty line shifts every later value up by one line.
class ConfigReader {
 public:
  // The path is kept as a view, so its text has to outlive the reader.
  ConfigReader(File& file, Os& os, std::string_view path) : reader_(file), os_(os), path_(path) {}

  // Takes an optional sign and digits, which a blank, a line end or the end of the file must
  // follow: "12 column" gives 12, "12x" is malformed.
  std::int16_t Number() {
    while (auto c = reader_.Peek()) {
      if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') break;
      reader_.Get();
    }
    // Taken after the blank lines are skipped, so that a message names the line the number stands
    // on.
    const int line = reader_.LineNumber();
    std::string digits;
    if (auto c = reader_.Peek(); c && (*c == '+' || *c == '-')) digits += *reader_.Get();
    while (auto c = reader_.Peek()) {
      if (*c < '0' || *c > '9') break;
      digits += *reader_.Get();
    }
    // Checked before the end-of-file test, so that a failed read is not taken for a short file and
    // answered with 0.
    CheckRead();
    // Counted before Missing, which records this count as the value's number, starting at 1.
    ++values_;
    // A lone "-" at the end of the file leaves digits filled, so it is malformed rather than
    // missing.
    if (digits.empty() && reader_.AtEnd()) {  // the file ended: 0
      Missing();
      return EndOfLine(0);
    }
    const auto next = reader_.Peek();
    const bool terminated =
        !next || *next == ' ' || *next == '\t' || *next == '\r' || *next == '\n';
    if (digits.empty() || digits == "+" || digits == "-" || !terminated) {
      // The rest of the line is joined to the digits already taken, so the message shows "12x4"
      // whole.
      NotANumber(line, digits + std::string(reader_.ReadLine().view()));
    }
    const auto value = WholeNumber(digits);
    if (!value) NotANumber(line, digits + std::string(reader_.ReadLine().view()));
    return EndOfLine(*value);
  }

  // All the digits count, however many zeros lead them; a value beyond 16 bits is malformed.
  static std::optional<std::int16_t> WholeNumber(std::string_view digits) {
    // Needs at least one character; Number has already turned away an empty text and a lone sign.
    const bool negative = digits.front() == '-';
    if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
    // 32769, the smallest magnitude out of range with either sign; 32768 would not do, since
    // -32768 is valid. Held there, "99999" stays at 32769 however many digits follow, and the sum
    // cannot overflow.
    constexpr long kBeyond = std::numeric_limits<std::int16_t>::max() + 2L;
    long magnitude = 0;
    for (char digit : digits) {
      magnitude = std::min(magnitude * 10 + (digit - '0'), kBeyond);
    }
    const long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
  }

  // Takes the first character of the line as it stands, a blank included, and drops the rest.
  char Character() {
    const auto c = reader_.Peek();
    CheckRead();
    reader_.SkipLine();
    ++values_;
    if (!c) {
      Missing();
      return 0;
    }
    // An empty line gives the same character whether it ends in CR LF or in LF alone.
    return *c == '\n' ? '\r' : *c;
  }

  ShortStr Text(std::size_t capacity) {
    ++values_;
    // Asked before the read, because afterwards a last line without a line end would also look
    // like a missing one.
    if (reader_.AtEnd()) Missing();
    ShortStr text = reader_.ReadLine(capacity);
    CheckRead();
    return text;
  }

  // The number of the first value the file ended before; 0 when it held every value read.
  int FirstMissing() const { return firstMissing_; }
  ReadBound Bounded() const { return reader_.Bounded(); }

 private:
  void Missing() {
    if (firstMissing_ == 0) firstMissing_ = values_;
  }
  // Drops what follows the number on its line, so that a text or character read next starts on its
  // own line.
  std::int16_t EndOfLine(std::int16_t value) {
    reader_.SkipLine();
    return value;
  }
  void CheckRead() {
    if (reader_.Failed()) FailOnFile(os_, path_, kDosReadError);
  }
  [[noreturn]] void NotANumber(int line, std::string_view text) {
    throw RuntimeFailure(kDosInvalidNumber,
                         FileProblem(os_, path_,
                                     "line " + std::to_string(line) + " \"" + Printable(text) +
                                         "\" is not a whole number from -32768 to 32767"));
  }
  // The line as the sysop's log reader and the system log can both show it: a byte outside
  // printable ASCII as \xNN.
  static std::string Printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        shown += c;
        continue;
      }
      // Room for the four characters of the escape and the closing zero. The byte is unsigned, so
      // 0xC4 prints as two digits and not as a sign-extended value.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
    return shown;
  }

  TextReader reader_;
  Os& os_;
  std::string_view path_;
  int values_ = 0;
  int firstMissing_ = 0;
};

PagerConfig ReadValues(ConfigReader& in);

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Hands back an open file or fails the run, so callers use the result without a test.
std::unique_ptr<File> OpenOrFail(Door& door, std::string_view path, FileAccess access,
                                 Disposition disposition) {
  OpenResult opened = door.platform.os.Open(path, access, ShareMode::Compatibility, disposition);
  if (!opened) FailOnFile(door.platform.os, path, opened);
  return std::move(opened.file);
}

}  // namespace

ShortStr PagerFiles::ConfigPath() const {
  return door_.Bbs.DoorDir + "DIE_ZOMB.CFG";
}
ShortStr PagerFiles::NoPagePath() const {
  return door_.Bbs.DoorDir + "NOPAGE.DAT";
}
ShortStr PagerFiles::PagerLogPath() const {
  return door_.Bbs.DoorDir + "ZOMB.LOG";
}

std::string MissingConfigAdvice(Os& os, const BoardConfig& board) {
  if (board.DoorDirFromSetting) {
    const std::string named = os.GetEnv("NIMB_DOORDIR").value_or("");
    return "DIE_ZOMB.CFG is not in " + named +
           ", the door directory NIMB_DOORDIR names: make it with 'nimbtool newdoor " + named +
           "'.";
  }
  return "DIE_ZOMB.CFG is not in " + os.HostPath(board.DoorDir.view()) +
         ", the program's own directory (NIMB_DOORDIR is not set): make a door directory with "
         "'nimbtool newdoor DIR' and set NIMB_DOORDIR=DIR.";
}

PagerConfig PagerFiles::ReadPagerConfig() {
  // Held in a variable because the reader keeps a view of it; a temporary would be gone after its
  // statement.
  const ShortStr path = ConfigPath();
  auto file = OpenOrFail(door_, path.view(), FileAccess::Read, Disposition::OpenExisting);
  ReadBound bound = ReadBound::kNone;
  PagerConfig config = ReadPagerConfigFrom(*file, door_.platform.os, path.view(), nullptr, &bound);
  door_.Notes.ExplainBound(path.view(), bound);
  return config;
}

// The low 8 bits are taken before the clamp: 300 gives 44, and 256 gives 0, which is raised to 1.
int FieldColumnOf(const PagerConfig& config) {
  return std::clamp<int>(config.ReasonColumn & 0xFF, 1, nimb::kScreenColumns);
}

std::uint8_t FieldLengthOf(const PagerConfig& config) {
  // From column 20 there is room for 79 - 20 + 1 = 60 characters, so a length of 70 becomes 60.
  // The inner maximum also keeps the clamp's upper bound from falling below its lower one, which
  // std::clamp does not allow.
  const int fits = std::max(kLastFieldColumn - FieldColumnOf(config) + 1, 1);
  return static_cast<std::uint8_t>(std::clamp<int>(config.InputLength, 1, std::min(255, fits)));
}

PagerConfig ReadPagerConfigFrom(File& file, Os& os, std::string_view path, int* firstMissing,
                                ReadBound* bound) {
  ConfigReader in(file, os, path);
  PagerConfig c = ReadValues(in);
  if (firstMissing) *firstMissing = in.FirstMissing();
  if (bound) *bound = in.Bounded();
  return c;
}

namespace {

PagerConfig ReadValues(ConfigReader& in) {
  PagerConfig c;
  c.ReasonColumn = in.Number();
  c.ReasonRow = in.Number();
  c.ReasonColour = in.Number();
  c.PressEnterColumn = in.Number();
  c.PressEnterRow = in.Number();
  c.FrameDelayMs = in.Number();
  c.ToneHz = in.Number();
  c.InputLength = in.Number();
  c.InputFillChar = in.Character();
  c.PageMode = in.Character();
  c.EmergencyEnabled = in.Character();
  // With "N" or "n" the reading stops: the later fields keep their defaults, and their lines count
  // neither as missing nor as malformed. Another character, also the 0 of a file that has ended,
  // reads on.
  if (Upper(c.EmergencyEnabled) == 'N') return c;
  c.YesColumn = in.Number();
  c.YesRow = in.Number();
  c.NoColumn = in.Number();
  c.NoRow = in.Number();
  c.SelectedFg = in.Number();
  c.UnselectedFg = in.Number();
  c.SelectedBg = in.Number();
  c.UnselectedBg = in.Number();
  c.QuestionColumn = in.Number();
  c.QuestionRow = in.Number();
  c.QuestionText = in.Text(80);
  c.YesText = in.Text(80);
  c.NoText = in.Text(80);
  c.EmergencyPassword = in.Text(40);
  c.PasswordColour = in.Number();
  c.PasswordMaskChar = in.Character();
  c.PasswordFillChar = in.Character();
  return c;
}

}  // namespace

NoPageList PagerFiles::ReadNoPageList() {
  auto file = OpenOrFail(door_, NoPagePath().view(), FileAccess::Read, Disposition::OpenExisting);
  TextReader reader(*file);
  NoPageList list;
  for (auto& entry : list) {
    entry = reader.ReadLine(kNoPageNameLength);
    entry.cut(kNoPageNameLength);
  }
  // One check covers the ten reads, before the list is handed out.
  if (reader.Failed()) FailOnFile(door_.platform.os, NoPagePath().view(), kDosReadError);
  door_.Notes.ExplainBound(NoPagePath().view(), reader.Bounded());
  return list;
}

void PagerFiles::WritePagerLog(std::string_view text) {
  // The braces select the overload for several lines; a plain argument would make this method call
  // itself.
  WritePagerLog({text});
}

void PagerFiles::WritePagerLog(std::initializer_list<std::string_view> lines) {
  auto file =
      OpenOrFail(door_, PagerLogPath().view(), FileAccess::Write, Disposition::CreateOrAppend);
  // The lines are gathered first and go out in a single write, so a run header is not written
  // piece by piece.
  std::string block;
  for (auto line : lines) {
    // A name or reason from the board's files never acts on the reader, nor splits its line.
    block += nimb::VisibleControls(line);
    block += "\r\n";
  }
  if (!file->Write(block.data(), block.size())) {
    FailOnFile(door_.platform.os, PagerLogPath().view(), kDosWriteError);
  }
}

}  // namespace zombrel
