// The markup filter: every byte the door writes passes here after the AVATAR collector. It
// collects backtick codes (colour, cursor, screen) and the board's control codes (caller and
// system data, wait for Enter, show a file, run a command), hands each complete code to the code
// set that carries it out, and returns the text that stands in the byte's place, empty while a
// code is being collected.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/short_str.h"
#include "terminal/byte_filter.h"

namespace nimb {

class BacktickCodes;
class ControlCodes;
class DataCodes;
class MarkupCommands;
struct DoorOptions;
struct DoorState;

class MarkupFilter final : public ByteFilter {
 public:
  // The options that switch the codes on and off, the flag of another user's text (whose codes
  // that would run a program, show a file or hang up are shown as text), and the code sets the
  // collected codes are handed to.
  struct Parts {
    const DoorOptions& options;
    const DoorState& state;
    BacktickCodes& backticks;
    ControlCodes& controls;
    const DataCodes& data;
    MarkupCommands& commands;
  };
  explicit MarkupFilter(const Parts& parts) : parts_(parts) {}

  std::string_view FilterChar(std::uint8_t byte) override;
  bool Collecting() const override;
  bool Special(std::uint8_t byte) const override;
  bool PassesAsIs(std::uint8_t byte) const override;
  unsigned SpecialBytesKey() const override;
  void DropUnfinished() override;
  // The text a Ctrl-F (control 6) or Ctrl-K (11) code with `code` after it stands for, as it
  // is measured: no code acts, codes that only act stand for nothing.
  ShortStr DataText(std::uint8_t control, char code) const override;

 private:
  // What the control codes are collecting: a Ctrl-K or Ctrl-F waits for its code character,
  // the others gather characters up to a length or up to "|".
  enum class Collect { Nothing, SystemCode, CallerCode, ColourHex, TextDigits, FileName, Command };

  // What a control character does; the table is indexed by the byte and holds null where the
  // byte has no meaning.
  using ControlAction = void (*)(MarkupFilter&);
  static const std::array<ControlAction, 256>& ControlActions();

  ShortStr BacktickStep(char ch);
  ShortStr FlushBacktick();
  ShortStr ControlStep(char ch);
  // The character after a Ctrl-K (as written): system data, a code that acts, or the start of
  // what the code collects.
  ShortStr SystemDataCode(char written);
  // A code of another user's text that is not carried out: its control byte in caret notation
  // and `rest` after it.
  static ShortStr ShownAsText(char control, std::string_view rest);
  // Starts collecting; `room` is how many characters the code takes at most.
  void StartCollecting(Collect what, std::size_t room);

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
