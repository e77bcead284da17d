// Bytes typed on the sysop's terminal decoded into PC keys: the xterm, VT220 and Linux console
// sequences of the function and cursor keys, ESC + key as Alt, UTF-8 characters as CP437. No I/O
// and no clock: the caller feeds the bytes and says when the terminal paused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace nimb {

// One key: a character, or the scan code of an extended key (read as 0 and then the code).
struct DecodedKey {
  std::uint8_t code = 0;
  bool extended = false;
  // A Shift key counts as held with this key (Alt with an upper-case letter, Shift-Tab, a
  // sequence with the Shift modifier).
  bool shift = false;

  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

class KeyDecoder {
 public:
  // Keys held before the decoder is full. It drops none: whoever feeds it stops reading once it
  // is Full and reads on when keys have been taken, so it holds at most this many and the keys
  // of one piece fed.
  static constexpr std::size_t kMaxKeys = 64;

  void Feed(std::string_view bytes);
  // No byte has come for a while: a lone ESC is the Esc key, ESC [ and ESC O are Alt-[ and
  // Alt-O, and any other unfinished sequence or character is dropped.
  void NoMoreBytes();
  // Bytes wait for more to make a key: NoMoreBytes is due once the terminal pauses.
  bool Waiting() const { return state_ != State::Ground; }

  bool HasKey() const { return !keys_.empty(); }
  bool Full() const { return keys_.size() >= kMaxKeys; }
  // The oldest key; HasKey() must be true.
  DecodedKey TakeKey();

 private:
  enum class State {
    Ground,
    Escape,         // after ESC
    Csi,            // after ESC [
    LinuxFunction,  // after ESC [ [
    Ss3,            // after ESC O
    Utf8,           // inside a multi-byte character
  };

  void Step(std::uint8_t byte);
  void StepGround(std::uint8_t byte);
  void StepEscape(std::uint8_t byte);
  void StepSequence(std::uint8_t byte);
  void StepLinuxFunction(std::uint8_t byte);
  void StepUtf8(std::uint8_t byte);
  void FinishCsi(std::uint8_t final);
  void FinishSs3(std::uint8_t final);
  void StartSequence(State state);

  void Character(std::uint8_t code);
  void Extended(std::uint8_t scan, bool shift = false);

  State state_ = State::Ground;
  // Parameter and intermediate bytes of the open sequence (a longer one is dropped whole).
  std::string parameters_;
  bool overlong_ = false;
  std::string utf8_;
  std::size_t utf8Length_ = 0;
  std::deque<DecodedKey> keys_;
};

}  // namespace nimb
