// The markup filter: every byte the door writes passes here after the AVATAR collector. It
// carries out backtick codes (colour, cursor, screen) and the board's control codes (caller and
// system data, wait for Enter, show a file, run a command) and returns the text that stands in
// the byte's place, empty while a code is being collected.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/short_str.h"
#include "terminal/byte_filter.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class Clock;
class CommandRunner;
class CommPort;
class ConsoleEmulator;
class DateTexts;
class KeyInput;
class LanguageTexts;
class Os;
class ScreenControl;
class ScreenDisplay;
class TextOutput;
struct DoorOptions;
struct DoorState;
struct TerminalState;

class MarkupFilter final : public ByteFilter {
 public:
  // What the codes act on and read: the options that switch them, the caller's record and
  // language, the board's files, the screens of both sides, the keys (Ctrl-A, Ctrl-W), the
  // display of a named file and the runner of a text command.
  struct Parts {
    DoorOptions& options;
    const DoorState& state;
    const CallerRecord& caller;
    const LanguageTexts& language;
    const DateTexts& dates;
    const BoardConfig& board;
    Os& os;
    Clock& clock;
    ConsoleEmulator& console;
    TerminalState& terminal;
    ScreenControl& screen;
    CommPort& port;
    TextOutput& out;
    KeyInput& keys;
    ScreenDisplay& display;
    CommandRunner& commands;
  };
  explicit MarkupFilter(const Parts& parts) : parts_(parts) {}

  std::string_view FilterChar(std::uint8_t byte) override;
  bool Collecting() const override;
  bool Special(std::uint8_t byte) const override;
  bool PassesAsIs(std::uint8_t byte) const override;
  unsigned SpecialBytesKey() const override;
  void DropUnfinished() override;

  // Repaints the caller's screen from the local screen (rows 1 to 23) with backtick codes.
  void ReplayScreen();

 public:
  // A data code's text is shown (the code acts), or only measured (for centring: nothing acts).
  enum class DataUse { Show, Measure };
  // The text a Ctrl-F (control 6) or Ctrl-K (11) code with `code` after it stands for, as it
  // is measured: no code acts, codes that only act stand for nothing.
  ShortStr DataText(std::uint8_t control, char code) const override;

 private:
  // What the control codes are collecting: a Ctrl-K or Ctrl-F waits for its code character,
  // the others gather characters up to a length or up to "|".
  enum class Collect { Nothing, SystemCode, CallerCode, ColourHex, TextDigits, FileName, Command };

  // What a control character does, and what a Ctrl-K or Ctrl-F code stands for; the tables are
  // indexed by the byte and hold null where the byte has no meaning.
  using ControlAction = void (*)(MarkupFilter&);
  using DataCode = ShortStr (*)(const Parts&, DataUse);
  static const std::array<ControlAction, 256>& ControlActions();
  static const std::array<DataCode, 256>& SystemDataCodes();
  static const std::array<DataCode, 256>& CallerDataCodes();

  ShortStr BacktickStep(char ch);
  ShortStr FlushBacktick();
  ShortStr ControlStep(char ch);
  // The character after a Ctrl-K (as written): system data, or the start of what the code
  // collects.
  ShortStr SystemDataCode(char written);
  // A code of another user's text that is not carried out: its control byte in caret notation
  // and `rest` after it.
  static ShortStr ShownAsText(char control, std::string_view rest);
  // Starts collecting; `room` is how many characters the code takes at most.
  void StartCollecting(Collect what, std::size_t room);
  void ShowNamedFile(ShortStr name);
  void RunTextCommand(ShortStr command);

  Parts parts_;
  // What FilterChar answered last: the byte itself, or the text that stands in its place.
  char passed_ = 0;
  ShortStr shown_;
  ShortStr backtickBuffer_ = ShortStr::WithCapacity(10);
  Collect collecting_ = Collect::Nothing;
  ShortStr collected_;
  // The FilterChar steps under way: a code's action may write through the filter again.
  int stepDepth_ = 0;
};

}  // namespace nimb
