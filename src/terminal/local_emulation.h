// The local interpreters of the caller's terminal codes. AvatarFilter sees every written byte
// first, carries out AVATAR (AVT/0) sequences on the local screen and says what to send; the
// bytes it passes on reach AnsiLocal, which carries out ANSI sequences locally and prints the
// rest. Neither does I/O of its own.
#pragma once

#include <cstddef>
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
  // collected), valid until the next Feed. A completed sequence is carried out locally and the
  // bytes the caller must receive are appended to `toCaller`; a pattern repeat appends its
  // expansion to `rewrite`, which the output device writes again as ordinary text.
  std::string_view Feed(std::uint8_t byte, std::string& toCaller, std::string& rewrite);
  // From now on a pattern repeat whose expansion would pass `room` bytes appends its pattern
  // once instead (no bound until this is called).
  void LimitRepeats(std::size_t room) { repeatRoom_ = room; }

  // True while a sequence is open (every byte must then go through Feed).
  bool Collecting() const { return !pending_.empty(); }
  // Forgets a sequence that was begun and not finished.
  void DropUnfinished() { pending_.clear(); }
  // True for the bytes that open a sequence: ^L, ^Y, ^V.
  static bool Starts(std::uint8_t byte) { return byte == 0x0C || byte == 0x19 || byte == 0x16; }

 private:
  // Empties the pending sequence; returns what it held, to pass on.
  std::string_view TakePending();

  ConsoleEmulator& console_;
  TerminalState& state_;
  ShortStr pending_;
  std::size_t repeatRoom_ = SIZE_MAX;
  // What Feed answered last.
  char passedByte_ = 0;
  ShortStr passed_;
};

class AnsiLocal {
 public:
  AnsiLocal(ConsoleEmulator& console, TerminalState& state) : console_(console), state_(state) {}

  // Carries out one byte on the local screen.
  void Feed(std::uint8_t byte) {
    // A character outside a sequence, with no insert mode, is stored at once.
    if (!escape_ && !state_.AvatarInsertMode && !IsControl(byte)) {
      console_.WritePrintable(static_cast<char>(byte));
    } else {
      FeedOne(byte);
    }
  }
  // Feeds a run of bytes; ordinary text outside a sequence is printed in bulk.
  void Feed(std::string_view bytes) {
    // One byte (an echo, a write of a character) takes the short way.
    if (bytes.size() == 1) {
      Feed(static_cast<std::uint8_t>(bytes.front()));
    } else {
      FeedRun(bytes);
    }
  }

  bool InEscape() const { return escape_; }
  // Ends a sequence left unfinished, with no action: the caller's terminal ends it at the ESC of
  // a code the door sends on its own (a cursor move, a colour, a clear), which the local screen
  // carries out without this interpreter.
  void EndSequence() {
    escape_ = false;
    csi_ = false;
    ignoring_ = false;
  }

 private:
  // The bytes that act rather than show: the console's bell, backspace, LF and CR, and ESC.
  static bool IsControl(std::uint8_t byte) {
    constexpr std::uint32_t kControls =
        (1u << 0x07) | (1u << 0x08) | (1u << 0x0A) | (1u << 0x0D) | (1u << 0x1B);
    return byte < 32 && ((kControls >> byte) & 1u) != 0;
  }
  // After "[": a private marker ("?", ">", "=", "<"), a ":" or an intermediate byte makes a
  // sequence this interpreter does not carry out; it is read up to its final byte and ignored.
  static bool NotCarriedOut(std::uint8_t byte) {
    return (byte >= 0x20 && byte <= 0x2F) || byte == ':' || (byte >= '<' && byte <= '?');
  }
  void FeedOne(std::uint8_t byte);
  void FeedRun(std::string_view bytes);
  // An ESC: a sequence starts, with no parameters.
  void StartSequence();
  // The bytes of the sequence being read, as far as `bytes` holds them: its parameters, then
  // its final byte carried out. Answers how many bytes it took.
  std::size_t SequenceBytes(std::string_view bytes);
  // A digit of the parameter at `index` (the first when none was begun), which `used` then
  // covers; false when the number would pass 255 (the sequence is overlong).
  bool AddDigit(std::uint8_t& index, std::uint8_t& used, std::uint8_t digit) {
    if (index == 0) index = 1;
    const std::uint8_t param = params_[index];
    if (param > 25 || (param == 25 && digit >= 6)) return false;
    params_[index] = static_cast<std::uint8_t>(param * 10 + digit);
    if (used < index) used = index;
    return true;
  }
  // ";": the next parameter, up to the last one kept.
  static void NextParam(std::uint8_t& index) {
    if (index == 0) index = 1;
    if (index < kLastParam) ++index;
  }
  void ClearParams();
  // Insert mode: makes room at the cursor.
  void OpenCell();

  ConsoleEmulator& console_;
  TerminalState& state_;
  bool escape_ = false;
  // A "[" came since the ESC.
  bool csi_ = false;
  // The sequence is one that is not carried out: its bytes are taken up to its final byte.
  bool ignoring_ = false;
  std::uint8_t paramIndex_ = 0;
  static constexpr std::uint8_t kLastParam = 99;
  std::uint8_t params_[kLastParam + 1] = {};
  // The highest parameter a digit went to since the parameters were cleared.
  std::uint8_t paramsUsed_ = 0;
  std::uint8_t savedColumn_ = 0;
  std::uint8_t savedRow_ = 0;
};

}  // namespace nimb
