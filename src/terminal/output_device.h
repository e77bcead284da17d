// The text output device: everything the door writes goes through it, in chunks of at most
// 128 bytes, to the caller and to the local screen at once. Each byte passes the AVATAR
// collector, then the markup filter, then goes to the caller and to the local ANSI interpreter.
// A chunk that holds codes is processed from a copy, so a write made while one is being processed
// (a pattern repeat, a code that shows text) goes through the device again without disturbing
// it; plain text goes out as it is.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/byte_scan.h"
#include "support/short_str.h"
#include "terminal/byte_filter.h"
#include "terminal/local_emulation.h"

namespace nimb {

class ByteFilter;
class CommPort;
class KeyInput;
class LocalScreen;
class ScreenControl;

inline constexpr std::size_t kDeviceBufferSize = 128;
// Room of a line read through the device: the line, CR and LF fill the 128-byte buffer.
inline constexpr std::size_t kDeviceLineLength = 126;
// An AVATAR pattern repeat's text goes through the device again, so it may hold a repeat of its
// own: at most this deep, and one repeat code and the repeats inside it produce at most
// kMaxRepeatOutput bytes together; beyond either limit the rest of the expansion is dropped.
inline constexpr int kMaxRepeatNesting = 4;
inline constexpr std::size_t kMaxRepeatOutput = 65536;
// What the pattern repeats of one display (a screen file, a frame of the animation) may produce
// in all, nested ones included: a real AVATAR screen needs a few kilobytes. Past it each further
// repeat writes its pattern once, and the display goes on.
inline constexpr std::size_t kMaxDisplayRepeatOutput = 65536;

class OutputDevice {
 public:
  // What the device writes through: the local interpreters' console and state, the caller's
  // port, the markup's filter, the keys it polls between chunks and for a stop key, the screen
  // control that centres a line, and the sysop's screen it presents to.
  struct Parts {
    ConsoleEmulator& console;
    TerminalState& terminal;
    CommPort& port;
    ByteFilter& filter;
    KeyInput& keys;
    ScreenControl& screen;
    LocalScreen& display;
  };
  explicit OutputDevice(const Parts& parts);

  // One write statement: delivered in chunks of at most 128 bytes; the keys are polled after
  // every chunk (the sysop's keys and carrier loss act during long output).
  void Write(std::string_view text);

  // Reads a line from the caller and the keyboard together, echoing on both sides; printable
  // characters beyond 126 are ignored. `readKey` is the door's key reader.
  ShortStr ReadLine(const std::function<std::uint8_t()>& readKey);

  // The keys that abort the current display; a 0 in front marks it stopped, and from then on
  // all output is swallowed until the set is cleared. While they are set, the keys are looked at
  // for a stop key before the bytes where they ask to be (KeyInput::StopLookDue).
  ShortStr StopKeys;
  bool Stopped() const { return !StopKeys.empty() && StopKeys[0] == '\0'; }

  // Forgets the AVATAR and markup codes a display began and did not finish, so that they do
  // not swallow what is written next.
  void DropUnfinished();
  // True while an AVATAR or markup code is being collected.
  bool InsideCode() const;

  AvatarFilter& Avatar() { return avatar_; }
  AnsiLocal& Ansi() { return ansi_; }

  // A display begins or ends (RepeatBound holds one): the pattern repeats written meanwhile
  // share kMaxDisplayRepeatOutput. Displays nest; the outermost one holds the bound.
  void BeginDisplay();
  void EndDisplay();

 private:
  // The general way of a write: in chunks, through the interpreters that need to see it.
  [[gnu::noinline]] void WriteChunks(std::string_view text);
  // True for a byte that nothing would act on now: no stop key to look for, no code open, and
  // the byte opens none.
  bool PassesAsIs(std::uint8_t byte) const {
    if (!StopKeys.empty() || avatar_.Collecting()) return false;
    // Most bytes: no control byte opens a code then, and no grave accent.
    if (byte >= 0x20 && byte != '`' && parts_.filter.HoldsNothing()) return true;
    return !AvatarFilter::Starts(byte) && parts_.filter.PassesAsIs(byte);
  }
  void DeviceWrite(std::string_view chunk);
  // Shows the local screen to the sysop (after a look of the heartbeat).
  void Present();
  // Writes bytes with no look for a stop key between them.
  void WriteRun(std::string_view text);
  void Centre(std::string_view chunk);
  // Bytes from the start of `text` that no interpreter needs to look at one by one.
  std::size_t OrdinaryRun(std::string_view text) const;
  void UpdateSpecialBytes();
  void Emit(std::string_view text);
  void WriteByte(std::uint8_t byte);
  // Writes a pattern repeat's expansion within the nesting and output limits.
  void WriteRepeat(std::string& expansion);

  Parts parts_;
  AvatarFilter avatar_;
  AnsiLocal ansi_;
  // The bytes an interpreter must look at one by one, for the filter's options of `specialKey_`.
  ByteScan special_;
  unsigned specialKey_ = ~0u;
  // A look for a stop key was made since the sysop's screen was last presented: it stands for
  // the heartbeat's look after the chunk, which then need not look.
  bool stopLooked_ = false;
  std::string toCaller_;
  std::string rewrite_;
  // The pattern repeats being written out, and what the outermost one may still produce.
  int repeatDepth_ = 0;
  std::size_t repeatBudget_ = 0;
  // The displays under way, and what their repeats may still produce.
  int displayDepth_ = 0;
  std::size_t displayBudget_ = 0;
};

// The bound of one display on the pattern repeats it writes, for as long as it lives.
class RepeatBound {
 public:
  explicit RepeatBound(OutputDevice& device) : device_(device) { device_.BeginDisplay(); }
  ~RepeatBound() { device_.EndDisplay(); }
  RepeatBound(const RepeatBound&) = delete;
  RepeatBound& operator=(const RepeatBound&) = delete;

 private:
  OutputDevice& device_;
};

}  // namespace nimb
