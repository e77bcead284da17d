// FilterChar: the backtick state machine and the board's control codes, one byte at a time.
#include "markup/filter_char.h"

#include "board/door_options.h"
#include "board/door_state.h"
#include "markup/backtick_codes.h"
#include "markup/control_codes.h"
#include "markup/data_codes.h"
#include "markup/markup_codes.h"
#include "markup/markup_commands.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr char kGrave = '`';
constexpr char kCtrlK = '\x0B';
constexpr char kCtrlX = '\x18';
constexpr std::size_t kColourHexDigits = 2;
constexpr std::size_t kTextNumberDigits = 3;
constexpr std::size_t kNameLength = 80;

// What may follow the letter of a backtick code (compared in upper case).
constexpr bool IsArgumentChar(char u) {
  return u == '+' || u == ',' || u == '-' || (u >= '0' && u <= '9') || u == ':';
}

constexpr bool IsCodeLetter(char u) {
  return (u >= 'A' && u <= 'H') || u == 'L' || u == 'S' || u == 'X' || u == 'Y';
}

ShortStr OneChar(char c) {
  return ShortStr(std::string_view(&c, 1));
}

}  // namespace

std::string_view MarkupFilter::FilterChar(std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  const bool backtick =
      parts_.options.BacktickCodesOn && (ch == kGrave || !backtickBuffer_.empty());
  if (!backtick && (!parts_.options.ControlCodesOn ||
                    (collecting_ == Collect::Nothing && ControlActions()[byte] == nullptr))) {
    // Most bytes stand for themselves.
    passed_ = ch;
    return std::string_view(&passed_, 1);
  }
  // A step may write, and what it writes comes here again: only the outermost step says what
  // is held once it has ended.
  holdsNothing_ = false;
  ++stepDepth_;
  struct StepEnd {
    MarkupFilter& filter;
    ~StepEnd() {
      if (--filter.stepDepth_ == 0) {
        filter.holdsNothing_ =
            filter.backtickBuffer_.empty() && filter.collecting_ == Collect::Nothing;
      }
    }
  } stepEnd{*this};
  shown_ = backtick ? BacktickStep(ch) : ControlStep(ch);
  return shown_.view();
}

unsigned MarkupFilter::SpecialBytesKey() const {
  return (parts_.options.BacktickCodesOn ? 1u : 0u) | (parts_.options.ControlCodesOn ? 2u : 0u);
}

bool MarkupFilter::Collecting() const {
  if (parts_.options.BacktickCodesOn && !backtickBuffer_.empty()) return true;
  return parts_.options.ControlCodesOn && collecting_ != Collect::Nothing;
}

bool MarkupFilter::Special(std::uint8_t byte) const {
  if (byte == static_cast<std::uint8_t>(kGrave)) return parts_.options.BacktickCodesOn;
  return parts_.options.ControlCodesOn && ControlActions()[byte] != nullptr;
}

bool MarkupFilter::PassesAsIs(std::uint8_t byte) const {
  // FilterChar's own test for a byte that stands for itself.
  const DoorOptions& options = parts_.options;
  if (options.BacktickCodesOn &&
      (byte == static_cast<std::uint8_t>(kGrave) || !backtickBuffer_.empty())) {
    return false;
  }
  return !options.ControlCodesOn ||
         (collecting_ == Collect::Nothing && ControlActions()[byte] == nullptr);
}

void MarkupFilter::DropUnfinished() {
  backtickBuffer_.clear();
  collecting_ = Collect::Nothing;
  if (stepDepth_ == 0) holdsNothing_ = true;
}

ShortStr MarkupFilter::FlushBacktick() {
  ShortStr shown = backtickBuffer_ == "``" ? ShortStr("`") : ShortStr(backtickBuffer_.view());
  backtickBuffer_.clear();
  return shown;
}

ShortStr MarkupFilter::BacktickStep(char ch) {
  const char letter = UpCaseChar(ch);
  // An unknown code, and one that grows beyond the buffer, is shown as written: a code that
  // cannot be held whole never acts.
  if (!(IsArgumentChar(letter) || IsCodeLetter(letter) || ch == kGrave) ||
      backtickBuffer_.size() == backtickBuffer_.capacity()) {
    ShortStr shown = backtickBuffer_ + ch;
    backtickBuffer_.clear();
    return shown;
  }
  backtickBuffer_ += ch;
  const std::size_t size = backtickBuffer_.size();
  if ((size == 2 && !IsCodeLetter(letter)) || (size > 2 && !IsArgumentChar(letter))) {
    return FlushBacktick();
  }
  if (ch != ':') return {};
  const ShortStr code(backtickBuffer_.view().substr(1, size - 2));
  backtickBuffer_.clear();
  parts_.backticks.Run(code.view());
  return {};
}

void MarkupFilter::StartCollecting(Collect what, std::size_t room) {
  collecting_ = what;
  collected_ = ShortStr::WithCapacity(room);
}

ShortStr MarkupFilter::ControlStep(char ch) {
  const Collect what = collecting_;
  switch (what) {
    case Collect::FileName:
    case Collect::Command:
      // Collected up to its "|"; the code is done (and its text taken) before the file is shown
      // or the command run, so that what they write goes through the filter afresh.
      if (ch != '|') {
        collected_ += ch;
        return {};
      }
      collecting_ = Collect::Nothing;
      if (const ShortStr text = collected_; what == Collect::FileName) {
        parts_.commands.ShowNamedFile(text.view());
      } else {
        parts_.commands.RunTextCommand(text.view());
      }
      return {};
    case Collect::ColourHex:
      collected_ += UpCaseChar(ch);
      if (collected_.size() < kColourHexDigits) return {};
      collecting_ = Collect::Nothing;
      parts_.controls.Colour(collected_.view());
      return {};
    case Collect::TextDigits: {
      collected_ += UpCaseChar(ch);
      if (collected_.size() < kTextNumberDigits) return {};
      collecting_ = Collect::Nothing;
      const std::int32_t n = TextToNum(collected_.view());
      if (n < 0) return {};
      return parts_.data.LanguageText(static_cast<TextNumber>(n));
    }
    case Collect::SystemCode:
      collecting_ = Collect::Nothing;
      return SystemDataCode(ch);
    case Collect::CallerCode: {
      collecting_ = Collect::Nothing;
      return parts_.data.Caller(ch, DataUse::Show);
    }
    case Collect::Nothing:
      break;
  }
  if (const ControlAction action = ControlActions()[static_cast<unsigned char>(ch)]) {
    if (ch == kCtrlX && parts_.state.ShowingOthersText) return ShownAsText(ch, {});
    action(*this);
    return {};
  }
  return OneChar(ch);
}

ShortStr MarkupFilter::ShownAsText(char control, std::string_view rest) {
  return ShortStr(VisibleControls(std::string_view(&control, 1))) + rest;
}

ShortStr MarkupFilter::SystemDataCode(char written) {
  const char code = UpCaseChar(written);
  // Another user's text shows no file and hangs nobody up: those codes stay as they were typed.
  if ((code == '!' || code == 'X') && parts_.state.ShowingOthersText) {
    return ShownAsText(kCtrlK, std::string_view(&written, 1));
  }
  switch (code) {
    case '[':  // the next two characters are a colour in hex
      StartCollecting(Collect::ColourHex, kColourHexDigits);
      return {};
    case ']':  // the next three characters are the number of a language text
      StartCollecting(Collect::TextDigits, kTextNumberDigits);
      return {};
    case '!':  // the characters up to "|" name a file to show
      StartCollecting(Collect::FileName, kNameLength);
      return {};
    case 'X':  // hang up
      parts_.controls.HangUp();
      return {};
    case '\\':
      parts_.controls.ClearToEndOfLine();
      return {};
    default:
      return parts_.data.System(code, DataUse::Show);
  }
}

ShortStr MarkupFilter::DataText(std::uint8_t control, char code) const {
  return control == 0x06 ? parts_.data.Caller(code, DataUse::Measure)
                         : parts_.data.System(code, DataUse::Measure);
}

const std::array<MarkupFilter::ControlAction, 256>& MarkupFilter::ControlActions() {
  using Entry = CodeEntry<ControlAction>;
  static constexpr auto kTable = CodeTable<ControlAction>({
      Entry{'\x01', [](MarkupFilter& f) { f.parts_.controls.WaitForEnter(); }},
      Entry{'\x06', [](MarkupFilter& f) { f.StartCollecting(Collect::CallerCode, 1); }},
      Entry{'\x07', [](MarkupFilter& f) { f.parts_.controls.Bell(); }},
      Entry{'\x0B', [](MarkupFilter& f) { f.StartCollecting(Collect::SystemCode, 1); }},
      Entry{'\x0C', [](MarkupFilter& f) { f.parts_.controls.ClearScreen(); }},
      Entry{'\x17', [](MarkupFilter& f) { f.parts_.controls.Pause(); }},
      // Ctrl-X: a text command up to "|" where the board allows them; else only swallowed.
      Entry{'\x18',
            [](MarkupFilter& f) {
              if (f.parts_.commands.TextCommandsAllowed()) {
                f.StartCollecting(Collect::Command, kNameLength);
              }
            }},
      // Ctrl-Z, the end of a text file.
      Entry{'\x1A', [](MarkupFilter&) {}},
  });
  return kTable;
}

}  // namespace nimb
