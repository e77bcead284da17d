// The keys of both sides as they come in, before the heartbeat reads them: the sysop's from the
// keyboard (those held while a send to the caller was blocked first), the caller's bytes from the
// line decoded into PC key codes (the WordStar control keys, an ANSI terminal's cursor keys, a
// doorway pair, DEL as the line decides), each side in a type-ahead of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "support/short_str.h"

namespace nimb {

class Clock;
class CommPort;
class Keyboard;
struct DoorOptions;

inline constexpr std::size_t kTypeAheadLimit = 250;

class KeySources {
 public:
  // The sysop's keyboard, the caller's line and the clock that times the caller's escape
  // sequences; the options say what the caller's DEL is.
  struct Parts {
    Keyboard& keyboard;
    CommPort& port;
    Clock& clock;
    const DoorOptions& options;
  };
  explicit KeySources(const Parts& parts) : parts_(parts) {}

  // A key of the sysop's is waiting: one held, or one at the keyboard.
  bool LocalKeyWaiting();
  // The next byte of the sysop's key stream, a held one first.
  std::uint8_t ReadLocalByte();
  // Takes the sysop's next key (one is waiting): a plain key goes into the type-ahead, an
  // extended key's scan code is answered for the heartbeat to act on.
  std::optional<std::uint8_t> TakeLocalKey();
  // An extended key the heartbeat did not act on, into the type-ahead.
  void KeepExtended(std::uint8_t scan);
  // The sysop's byte taken last came from an attached console.
  bool LocalFromConsole() const { return localFromConsole_; }
  bool LocalFull() const { return LocalKeys.size() >= kTypeAheadLimit; }

  // Takes the caller's next byte, or goes on with an escape sequence as far as its bytes have
  // come: a cursor key, ESC and the byte after it, or (once its patience has run out) ESC, or
  // ESC and "[", as keys. The door goes on meanwhile, so a caller who sends ESC [ and nothing
  // more holds nothing.
  void TakeCallerKey();
  // Milliseconds until a pending escape sequence's patience runs out; kNoEscape when none is
  // pending.
  std::uint64_t MillisecondsUntilEscapeEnds() const;
  static constexpr std::uint64_t kNoEscape = ~std::uint64_t{0};

  // While a send to the caller is blocked: the sysop's waiting keys are taken from the keyboard
  // and held for the next look (the type-ahead they go to).
  void HoldLocalKeys();
  // The extended key `scan` is among those held.
  bool HeldExtended(std::uint8_t scan) const;

  // A key read from the stream, and the side it came from.
  struct Key {
    std::uint8_t code;
    bool local;
  };
  // The next key of the type-ahead (one is waiting): the sysop's come first, but a caller's
  // pair (0 and a scan code) is never split.
  Key TakeKey();
  // The sysop's next key of the type-ahead (one is waiting), whatever the caller's hold.
  std::uint8_t TakeLocal();
  // Puts a key back at the front of the type-ahead it came from.
  void PutBack(Key key);

  bool TypeAheadWaiting() const { return !LocalKeys.empty() || !RemoteKeys.empty(); }
  // Keys taken in and not read, or a byte the line has taken in: what a look would find
  // without looking.
  bool KeptKeyWaiting() const;

  // The keyboard itself, for the door before it has started (no key is held then).
  Keyboard& LocalKeyboard() { return parts_.keyboard; }

  ShortStr LocalKeys;
  ShortStr RemoteKeys;
  bool RemotePairPending = false;

 private:
  // The caller's DEL is Backspace: NIMB_CALLER_DEL says so, or it is unset and the caller's
  // line is a client's connection (a socket, the standard streams).
  bool CallerDelIsBackspace();
  void ContinueEscape();
  // How long the next byte of the pending escape sequence is waited for (ms).
  std::uint64_t EscapePatience() const;

  // A caller's ESC, or ESC [, whose next byte has not come yet, and when its last byte came
  // (Clock::Milliseconds).
  struct PendingEscape {
    bool bracket;
    std::uint64_t since;
  };
  // A sysop's key byte, and whether it came from an attached console.
  struct HeldKey {
    std::uint8_t byte;
    bool fromConsole;
  };

  Parts parts_;
  std::deque<HeldKey> heldLocal_;
  bool localFromConsole_ = false;
  std::optional<PendingEscape> escape_;
};

}  // namespace nimb
