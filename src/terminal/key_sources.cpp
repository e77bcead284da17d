/*
 * Gathers keys from the sysop's keyboard and the caller's line into two separate type-aheads, and
 * hands them out as one stream in which an extended key is 0 followed by its scan code. Caller
 * bytes are decoded on arrival, so readers of the type-ahead see the same codes from either side.
 * Keys held during a blocked send sit in a queue of their own and are read before the keyboard,
 * which keeps the sysop's typing in order. An unfinished escape sequence is kept between calls, so
 * its decoding resumes on a later call instead of blocking.
 */
#include "terminal/key_sources.h"

#include <algorithm>

#include "board/door_options.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "support/scan_codes.h"
#include "terminal/comm_port.h"

namespace nimb {

namespace {

// A count of looks at the port, not a time: the loop that uses it reads no clock.
constexpr int kSecondBytePolls = 255;
// How long the byte after a caller's ESC is waited for before the ESC is a key of its own.
constexpr std::uint64_t kEscapeAloneMilliseconds = 100;
// How long the byte after a caller's ESC [ is waited for: about a second.
constexpr std::uint64_t kSequenceMilliseconds = 1000;

constexpr std::uint8_t kCallerDel = 127;
constexpr std::uint8_t kBackspaceKey = 8;

// The caller's control keys that stand for extended keys (WordStar style).
std::uint8_t ControlKeyScan(std::uint8_t byte) {
  switch (byte) {
    case 1:
      return kScanCtrlLeft;
    case 3:
      return kScanPageDown;
    case 6:
      return kScanCtrlRight;
    case 7:
    // DEL gets here only when CallerDelIsBackspace has said no; otherwise TakeCallerKey has
    // already stored it as Backspace.
    case kCallerDel:
      return kScanDelete;
    case 18:
      return kScanPageUp;
    case 22:
      return kScanInsert;
    default:
      return 0;
  }
}

// ESC [ x: the cursor keys of an ANSI terminal.
std::uint8_t CursorKeyScan(std::uint8_t final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'K':
      return kScanEnd;
    default:
      return 0;
  }
}

void AppendPair(ShortStr& keys, std::uint8_t first, std::uint8_t second) {
  keys.push_back(static_cast<char>(first));
  keys.push_back(static_cast<char>(second));
}

std::uint8_t TakeFirst(ShortStr& keys) {
  const std::uint8_t key = keys.byte(0);
  keys = keys.view().substr(1);
  return key;
}

}  // namespace

bool KeySources::LocalKeyWaiting() {
  return !heldLocal_.empty() || parts_.keyboard.KeyWaiting();
}

std::uint8_t KeySources::ReadLocalByte() {
  if (heldLocal_.empty()) {
    const std::uint8_t key = parts_.keyboard.ReadKey();
    localFromConsole_ = parts_.keyboard.LastKeyFromConsole();
    return key;
  }
  const HeldKey key = heldLocal_.front();
  heldLocal_.pop_front();
  localFromConsole_ = key.fromConsole;
  return key.byte;
}

// An extended key's 0 is consumed here and only its scan code returned, so a caller that doesn't
// act on it must pass it to KeepExtended, which restores the pair.
std::optional<std::uint8_t> KeySources::TakeLocalKey() {
  const std::uint8_t key = ReadLocalByte();
  if (key != 0) {
    LocalKeys.push_back(static_cast<char>(key));
    return std::nullopt;
  }
  return ReadLocalByte();
}

void KeySources::KeepExtended(std::uint8_t scan) {
  AppendPair(LocalKeys, 0, scan);
}

void KeySources::HoldLocalKeys() {
  Keyboard& keyboard = parts_.keyboard;
  // The + 1 leaves room for a whole pair: with 248 bytes held an extended key still fits, while at
  // 249 the loop stops before reading its 0.
  while (heldLocal_.size() + 1 < kTypeAheadLimit && keyboard.KeyWaiting()) {
    const std::uint8_t key = keyboard.ReadKey();
    heldLocal_.push_back({key, keyboard.LastKeyFromConsole()});
    if (key == 0) heldLocal_.push_back({keyboard.ReadKey(), keyboard.LastKeyFromConsole()});
  }
}

bool KeySources::HeldExtended(std::uint8_t scan) const {
  // Steps over whole pairs, so a plain key whose code equals the scan code never matches.
  for (std::size_t i = 0; i < heldLocal_.size(); i += heldLocal_[i].byte == 0 ? 2 : 1) {
    if (heldLocal_[i].byte == 0 && i + 1 < heldLocal_.size() && heldLocal_[i + 1].byte == scan) {
      return true;
    }
  }
  return false;
}

void KeySources::TakeCallerKey() {
  CommPort& port = parts_.port;
  // When the type-ahead is full, the bytes stay with the port. The check comes before decoding, so
  // an unknown sequence begun at 249 keys can bring the total to 252.
  if (port.LocalMode || RemoteKeys.size() >= kTypeAheadLimit) return;
  if (escape_) {
    ContinueEscape();
    return;
  }
  if (!port.ByteWaiting()) return;
  const std::uint8_t byte = port.ReceiveByte();
  if (byte == 0) {
    // A doorway-style extended key: its scan code follows at once, or the 0 is dropped.
    for (int i = 0; i < kSecondBytePolls; ++i) {
      if (port.ByteWaiting()) {
        AppendPair(RemoteKeys, 0, port.ReceiveByte());
        return;
      }
    }
    return;
  }
  if (byte == 27) {
    // The sequence is continued at once, so bytes that have already arrived are decoded in this
    // same call.
    escape_ = PendingEscape{false, parts_.clock.Milliseconds()};
    ContinueEscape();
    return;
  }
  if (byte == kCallerDel && CallerDelIsBackspace()) {
    RemoteKeys.push_back(static_cast<char>(kBackspaceKey));
    return;
  }
  if (const std::uint8_t scan = ControlKeyScan(byte)) {
    AppendPair(RemoteKeys, 0, scan);
  } else {
    RemoteKeys.push_back(static_cast<char>(byte));
  }
}

bool KeySources::CallerDelIsBackspace() {
  switch (parts_.options.CallerDel) {
    case CallerDelKey::Backspace:
      return true;
    case CallerDelKey::Delete:
      return false;
    case CallerDelKey::ByLine:
      break;
  }
  return parts_.port.Driver().ClientConnection();
}

void KeySources::ContinueEscape() {
  CommPort& port = parts_.port;
  if (!port.ByteWaiting()) {
    const std::uint64_t waited = parts_.clock.Milliseconds() - escape_->since;
    if (waited < EscapePatience()) return;
    // Nothing more came: ESC is a key, and so is the "[" after it.
    RemoteKeys.push_back('\x1B');
    if (escape_->bracket) RemoteKeys.push_back('[');
    escape_.reset();
    return;
  }
  const std::uint8_t next = port.ReceiveByte();
  if (!escape_->bracket && next == '[') {
    // The "[" restarts the clock and switches to the longer patience. The call below recurses only
    // once, since the bracket flag is now set.
    escape_ = PendingEscape{true, parts_.clock.Milliseconds()};
    ContinueEscape();
    return;
  }
  const bool bracket = escape_->bracket;
  // Cleared before the keys are stored, so the caller's next byte starts afresh; the flag was
  // copied first because it's still needed.
  escape_.reset();
  if (!bracket) {
    AppendPair(RemoteKeys, 27, next);
  } else if (const std::uint8_t scan = CursorKeyScan(next)) {
    AppendPair(RemoteKeys, 0, scan);
  } else {
    // Not a cursor key: all three bytes are passed on as plain keys, so nothing the caller typed
    // is lost.
    RemoteKeys.push_back('\x1B');
    AppendPair(RemoteKeys, '[', next);
  }
}

std::uint64_t KeySources::EscapePatience() const {
  return escape_ && escape_->bracket ? kSequenceMilliseconds : kEscapeAloneMilliseconds;
}

std::uint64_t KeySources::MillisecondsUntilEscapeEnds() const {
  if (!escape_) return kNoEscape;
  const std::uint64_t waited = parts_.clock.Milliseconds() - escape_->since;
  // The min keeps the unsigned subtraction from wrapping: 30 ms after a lone ESC this gives 70,
  // and after 130 ms it gives 0.
  return EscapePatience() - std::min(waited, EscapePatience());
}

KeySources::Key KeySources::TakeKey() {
  // A caller's 0 that has been handed out makes its scan code next, even if the sysop has typed
  // since. With both sides empty, this would read from an empty string, so a key must be waiting.
  if ((RemotePairPending && !RemoteKeys.empty()) || LocalKeys.empty()) {
    RemotePairPending = false;
    const std::uint8_t key = TakeFirst(RemoteKeys);
    if (key == 0 && !RemoteKeys.empty()) RemotePairPending = true;
    return {key, false};
  }
  return {TakeLocal(), true};
}

std::uint8_t KeySources::TakeLocal() {
  return TakeFirst(LocalKeys);
}

void KeySources::PutBack(Key key) {
  ShortStr& keys = key.local ? LocalKeys : RemoteKeys;
  keys = ShortStr(std::string_view(reinterpret_cast<const char*>(&key.code), 1)) + keys;
}

bool KeySources::KeptKeyWaiting() const {
  const CommPort& port = parts_.port;
  // Keys still at the keyboard aren't counted, and in local mode the port is left out.
  return TypeAheadWaiting() || !heldLocal_.empty() || (!port.LocalMode && port.ByteSeenWaiting());
}

}  // namespace nimb
