// The local interpreters of the caller's terminal codes. AvatarFilter sees every written byte
// first, carries out AVATAR (AVT/0) sequences on the local screen and says what to send; the
// bytes it passes on reach AnsiLocal, which carries out ANSI sequences locally and prints the
// rest. Neither does I/O of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/short_str.h"
#include "terminal/console_emulator.h"
#include "terminal/terminal_state.h"

namespace nimb {

class AvatarFilter {
 public:
  AvatarFilter(ConsoleEmulator& console, TerminalState& state) : console_(console), state_(state) {}

  // Feeds one byte. Returns the bytes to pass on as text (empty while a sequence is being
  // collected). A completed sequence is carried out locally and the bytes the caller must
  // receive are appended to `toCaller`; a pattern repeat appends its expansion to `rewrite`,
  // which the output device writes again as ordinary text.
  ShortStr Feed(std::uint8_t byte, std::string& toCaller, std::string& rewrite);

  // True while a sequence is open (every byte must then go through Feed).
  bool Collecting() const { return !pending_.empty(); }
  // Forgets a sequence that was begun and not finished.
  void DropUnfinished() { pending_.clear(); }
  // True for the bytes that open a sequence: ^L, ^Y, ^V.
  static bool Starts(std::uint8_t byte) { return byte == 0x0C || byte == 0x19 || byte == 0x16; }

 private:
  // Empties the pending sequence and returns what it held.
  ShortStr TakePending();

  ConsoleEmulator& console_;
  TerminalState& state_;
  ShortStr pending_;
};

class AnsiLocal {
 public:
  AnsiLocal(ConsoleEmulator& console, TerminalState& state) : console_(console), state_(state) {}

  // Carries out one byte on the local screen.
  void Feed(std::uint8_t byte);
  // Feeds a run of bytes; ordinary text outside a sequence is printed in bulk.
  void Feed(std::string_view bytes);

  bool InEscape() const { return escape_; }

 private:
  // A byte inside an escape sequence.
  void EscapeByte(std::uint8_t byte);
  // Adds a digit to the current parameter; false when the number would pass 255.
  bool Digit(std::uint8_t digit);
  void ClearParams();
  // Insert mode: makes room at the cursor.
  void OpenCell();

  ConsoleEmulator& console_;
  TerminalState& state_;
  bool escape_ = false;
  std::uint8_t paramIndex_ = 0;
  std::uint8_t params_[100] = {};
  std::uint8_t savedColumn_ = 0;
  std::uint8_t savedRow_ = 0;
};

}  // namespace nimb
