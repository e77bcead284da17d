// FilterChar: the backtick state machine and the board's control codes, one byte at a time.
#include "markup/filter_char.h"

#include "door/door.h"
#include "markup/markup_codes.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr char kGrave = '`';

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

ShortStr MarkupFilter::FilterChar(std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  if (door_.Options.BacktickCodesOn && (ch == kGrave || !backtickBuffer_.empty())) {
    return BacktickStep(ch);
  }
  if (!door_.Options.ControlCodesOn) return OneChar(ch);
  return ControlStep(ch);
}

bool MarkupFilter::Collecting() const {
  if (door_.Options.BacktickCodesOn && !backtickBuffer_.empty()) return true;
  return door_.Options.ControlCodesOn &&
         (ctrlKPending_ || ctrlFPending_ || !colourHexBuffer_.empty() ||
          !textNumberBuffer_.empty() || !fileNameBuffer_.empty() || !commandBuffer_.empty());
}

bool MarkupFilter::Special(std::uint8_t byte) const {
  if (byte == static_cast<std::uint8_t>(kGrave)) return door_.Options.BacktickCodesOn;
  return door_.Options.ControlCodesOn && ControlActions()[byte] != nullptr;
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
  RunBacktickCode(door_, code.view());
  return {};
}

ShortStr MarkupFilter::ControlStep(char ch) {
  if (!fileNameBuffer_.empty()) {
    if (ch == '|') {
      ShowNamedFile();
    } else {
      fileNameBuffer_ += ch;
    }
    return {};
  }
  if (!commandBuffer_.empty()) {
    // The command is collected up to its "|" and run with the local screen saved and cleared.
    if (ch == '|') {
      const ShortStr command(commandBuffer_.view().substr(kCollectPlaceholder.size()));
      commandBuffer_.clear();
      auto screen = door_.Screen.SaveScreenArea(1, 1, 80, 25);
      door_.Console.ClearWindow();
      door_.Commands.RunCommand(command.view());
      door_.Screen.RestoreScreenArea(std::move(screen));
    } else {
      commandBuffer_ += ch;
    }
    return {};
  }
  if (!colourHexBuffer_.empty()) {
    colourHexBuffer_ += UpCaseChar(ch);
    if (colourHexBuffer_.size() == colourHexBuffer_.capacity()) {
      door_.Console.TextAttr =
          HexToByte(colourHexBuffer_.view().substr(kCollectPlaceholder.size()));
      colourHexBuffer_.clear();
      door_.Screen.SyncColour();
    }
    return {};
  }
  if (!textNumberBuffer_.empty()) {
    textNumberBuffer_ += UpCaseChar(ch);
    if (textNumberBuffer_.size() < textNumberBuffer_.capacity()) return {};
    const std::int32_t n = TextToNum(textNumberBuffer_.view().substr(kCollectPlaceholder.size()));
    textNumberBuffer_.clear();
    if (n < 0) return {};
    return door_.LanguageText(static_cast<std::uint16_t>(n));
  }
  if (ctrlKPending_) {
    ctrlKPending_ = false;
    const DataCode code = SystemDataCodes()[static_cast<unsigned char>(UpCaseChar(ch))];
    return code ? code(door_) : ShortStr();
  }
  if (ctrlFPending_) {
    ctrlFPending_ = false;
    const DataCode code = CallerDataCodes()[static_cast<unsigned char>(UpCaseChar(ch))];
    return code ? code(door_) : ShortStr();
  }
  if (const ControlAction action = ControlActions()[static_cast<unsigned char>(ch)]) {
    action(door_);
    return {};
  }
  return OneChar(ch);
}

void MarkupFilter::ShowNamedFile() {
  const ShortStr name(fileNameBuffer_.view().substr(kCollectPlaceholder.size()));
  fileNameBuffer_.clear();
  ScreenDisplay& display = door_.Display;
  if (display.DisplayActive) {
    display.DisplayFile(name.view(), "", display.CurrentDisplayPause);
  } else {
    display.DisplayFile(name.view(), door_.Options.DefaultStopKeys.view(),
                        door_.Options.EmbeddedDisplayPause ? 1 : 0);
  }
}

const std::array<MarkupFilter::ControlAction, 256>& MarkupFilter::ControlActions() {
  using Entry = CodeEntry<ControlAction>;
  static constexpr auto kTable = CodeTable<ControlAction>({
      // Ctrl-A: wait for Enter on either side.
      Entry{'\x01', [](Door& d) { d.Keys.WaitForKey("\r"); }},
      Entry{'\x06', [](Door& d) { d.Markup.ctrlFPending_ = true; }},
      // Bell: the caller's terminal rings, the local console stays silent.
      Entry{'\x07', [](Door& d) { d.Port.SendByte(7); }},
      Entry{'\x0B', [](Door& d) { d.Markup.ctrlKPending_ = true; }},
      Entry{'\x0C', [](Door& d) { d.Screen.ClearScreen(); }},
      // Ctrl-W: one second, polling all the while.
      Entry{'\x17', [](Door& d) { d.Keys.Pause(1000); }},
      // Ctrl-X: a text command up to "|" where the board allows them; else only swallowed.
      Entry{'\x18',
            [](Door& d) {
              if (d.Config.TextCommandsAllowed != 0) d.Markup.commandBuffer_ = kCollectPlaceholder;
            }},
      // Ctrl-Z, the end of a text file.
      Entry{'\x1A', [](Door&) {}},
  });
  return kTable;
}

}  // namespace nimb
