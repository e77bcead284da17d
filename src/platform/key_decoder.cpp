#include "platform/key_decoder.h"

#include <array>
#include <optional>
#include <vector>

#include "support/cp437.h"
#include "support/scan_codes.h"

namespace nimb {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxParameterBytes = 16;

// The PC codes of a key alone and with Shift, Ctrl or Alt held (enhanced keyboard). Shift with a
// cursor key gives its plain code; the Shift state tells them apart.
struct KeyCodes {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr KeyCodes kUp{kScanUp, kScanUp, 141, 152};
constexpr KeyCodes kDown{kScanDown, kScanDown, 145, 160};
constexpr KeyCodes kLeft{kScanLeft, kScanLeft, kScanCtrlLeft, 155};
constexpr KeyCodes kRight{kScanRight, kScanRight, kScanCtrlRight, 157};
constexpr KeyCodes kHome{kScanHome, kScanHome, 119, 151};
constexpr KeyCodes kEnd{kScanEnd, kScanEnd, 117, 159};
constexpr KeyCodes kPageUp{kScanPageUp, kScanPageUp, 132, 153};
constexpr KeyCodes kPageDown{kScanPageDown, kScanPageDown, 118, 161};
constexpr KeyCodes kInsert{kScanInsert, kScanInsert, 146, 162};
constexpr KeyCodes kDelete{kScanDelete, kScanDelete, 147, 163};

// F1..F12: F1-F10 are 59-68, with Shift 84-93, Ctrl 94-103, Alt 104-113; F11 and F12 came later.
constexpr KeyCodes FunctionKey(int n) {
  if (n == 11) return {kScanF11, 135, 137, 139};
  if (n == 12) return {kScanF12, 136, 138, 140};
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {static_cast<std::uint8_t>(kScanF1 + i), static_cast<std::uint8_t>(kScanShiftF1 + i),
          static_cast<std::uint8_t>(kScanCtrlF1 + i), static_cast<std::uint8_t>(kScanAltF1 + i)};
}

// The keys of ESC [ n ~ (xterm, VT220, Linux console, rxvt), by n.
std::optional<KeyCodes> TildeKey(int n) {
  switch (n) {
    case 1:  // Find on a VT220, Home elsewhere
    case 7:  // rxvt
      return kHome;
    case 2:
      return kInsert;
    case 3:
      return kDelete;
    case 4:  // Select on a VT220, End elsewhere
    case 8:  // rxvt
      return kEnd;
    case 5:
      return kPageUp;
    case 6:
      return kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(n - 11);
    case 23:
    case 24:
      return FunctionKey(n - 12);
    default:
      return std::nullopt;
  }
}

// The keys that ESC [ and ESC O share: cursor keys, Home, End and xterm's F1-F4.
std::optional<KeyCodes> CursorOrPfKey(std::uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final - 'P' + 1);
    default:
      return std::nullopt;
  }
}

// Scan codes of the letter keys, for Alt-letters.
constexpr std::array<std::uint8_t, 26> kLetterScans = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};

// Alt with a punctuation key: the key and its scan code.
struct AltPunctuation {
  char key;
  std::uint8_t scan;
};
constexpr AltPunctuation kAltPunctuation[] = {
    {'-', 130}, {'=', 131}, {']', 27}, {';', 39}, {'\'', 40},
    {'`', 41},  {'\\', 43}, {',', 51}, {'.', 52}, {'/', 53},
};

// The numeric parameters of a sequence ("1;5" gives 1 and 5, an empty one 0); nullopt when
// the bytes hold anything else (a private marker, an intermediate byte) or a number is too long.
std::optional<std::vector<int>> Numbers(std::string_view parameters) {
  std::vector<int> numbers(1, 0);
  int digits = 0;
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 5) return std::nullopt;
      numbers.back() = numbers.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The xterm modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8, taken as Alt).
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

Modifiers ModifiersOf(int parameter) {
  if (parameter < 2) return {};
  const int bits = parameter - 1;
  return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

// The code of a key with its modifiers: Alt goes before Ctrl, Ctrl before Shift.
std::uint8_t ScanOf(const KeyCodes& key, const Modifiers& modifiers) {
  if (modifiers.alt) return key.alt;
  if (modifiers.ctrl) return key.ctrl;
  return modifiers.shift ? key.shift : key.plain;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (const char byte : bytes) Step(static_cast<std::uint8_t>(byte));
}

void KeyDecoder::NoMoreBytes() {
  switch (state_) {
    case State::Escape:
      Character(kEsc);
      break;
    case State::Csi:
      if (parameters_.empty() && !overlong_) Extended(26);  // Alt-[
      break;
    case State::Ss3:
      if (parameters_.empty() && !overlong_) Extended(24, true);  // Alt with a capital O
      break;
    case State::Ground:
    case State::LinuxFunction:
    case State::Utf8:
      break;
  }
  state_ = State::Ground;
}

DecodedKey KeyDecoder::TakeKey() {
  const DecodedKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Step(std::uint8_t byte) {
  switch (state_) {
    case State::Ground:
      StepGround(byte);
      break;
    case State::Escape:
      StepEscape(byte);
      break;
    case State::Csi:
    case State::Ss3:
      StepSequence(byte);
      break;
    case State::LinuxFunction:
      StepLinuxFunction(byte);
      break;
    case State::Utf8:
      StepUtf8(byte);
      break;
  }
}

void KeyDecoder::StepGround(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte == 0x00) {
    Extended(3);  // Ctrl-@, which the PC gives as Ctrl-2
  } else if (byte == 0x7F || byte == 0x08) {
    Character(8);  // Backspace
  } else if (byte == '\r' || byte == '\n') {
    Character(13);  // Enter
  } else if (byte < 0x80) {
    Character(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8_.assign(1, static_cast<char>(byte));
    utf8Length_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    state_ = State::Utf8;
  }
  // A stray continuation byte or a lead byte that starts no character is dropped.
}

void KeyDecoder::StepEscape(std::uint8_t byte) {
  state_ = State::Ground;
  if (byte == '[') {
    StartSequence(State::Csi);
  } else if (byte == 'O') {
    StartSequence(State::Ss3);
  } else if (byte == kEsc) {
    // The first ESC was the Esc key; the second may start a sequence.
    Character(kEsc);
    state_ = State::Escape;
  } else if (byte >= 'a' && byte <= 'z') {
    Extended(kLetterScans[byte - 'a']);
  } else if (byte >= 'A' && byte <= 'Z') {
    Extended(kLetterScans[byte - 'A'], true);
  } else if (byte >= '1' && byte <= '9') {
    Extended(static_cast<std::uint8_t>(120 + (byte - '1')));
  } else if (byte == '0') {
    Extended(129);
  } else if (byte == 0x7F || byte == 0x08) {
    Extended(14);  // Alt-Backspace
  } else if (byte == '\r') {
    Extended(28);  // Alt-Enter
  } else if (byte == '\t') {
    Extended(165);  // Alt-Tab
  } else {
    for (const auto& p : kAltPunctuation) {
      if (byte == static_cast<std::uint8_t>(p.key)) Extended(p.scan);
    }
    // Anything else after ESC makes no key: both bytes are dropped.
  }
}

void KeyDecoder::StartSequence(State state) {
  state_ = state;
  parameters_.clear();
  overlong_ = false;
}

void KeyDecoder::StepSequence(std::uint8_t byte) {
  if (state_ == State::Csi && byte == '[' && parameters_.empty()) {
    state_ = State::LinuxFunction;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (parameters_.size() < kMaxParameterBytes) {
      parameters_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if (byte >= 0x40 && byte <= 0x7E) {
    const State sequence = state_;
    state_ = State::Ground;
    if (overlong_) return;
    if (sequence == State::Csi) {
      FinishCsi(byte);
    } else {
      FinishSs3(byte);
    }
  } else {
    // A control or a byte above 0x7E breaks the sequence off; it counts on its own (an ESC
    // starts the next sequence).
    state_ = State::Ground;
    StepGround(byte);
  }
}

void KeyDecoder::StepLinuxFunction(std::uint8_t byte) {
  state_ = State::Ground;
  if (byte >= 'A' && byte <= 'E') {
    Extended(FunctionKey(byte - 'A' + 1).plain);  // ESC [ [ A..E: F1-F5 of the Linux console
  } else if (byte < 0x20 || byte > 0x7E) {
    StepGround(byte);
  }
}

void KeyDecoder::StepUtf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    // The character was cut off: dropped, and this byte starts afresh.
    state_ = State::Ground;
    StepGround(byte);
    return;
  }
  utf8_ += static_cast<char>(byte);
  if (utf8_.size() < utf8Length_) return;
  state_ = State::Ground;
  // Only characters of the upper half: the glyphs that CP437 shows for its control codes
  // (a smiling face for 0x01, a note for 0x0D) must not arrive as Ctrl-A or Enter.
  const auto cp437 = Utf8ToCp437(utf8_);
  if (cp437 && cp437->size() == 1 && static_cast<std::uint8_t>((*cp437)[0]) >= 0x80) {
    Character(static_cast<std::uint8_t>((*cp437)[0]));
  }
}

void KeyDecoder::FinishCsi(std::uint8_t final) {
  const auto numbers = Numbers(parameters_);
  if (!numbers || numbers->size() > 2) return;
  Modifiers modifiers = ModifiersOf(numbers->size() == 2 ? (*numbers)[1] : 1);
  std::optional<KeyCodes> key;
  if (final == '~') {
    key = TildeKey((*numbers)[0]);
  } else if (final == 'Z') {
    if (numbers->size() == 1 && (*numbers)[0] == 0) Extended(kScanShiftTab, true);
    return;
  } else if (final >= 'a' && final <= 'd') {
    // rxvt: ESC [ a..d, Shift with the cursor keys
    if (numbers->size() != 1 || (*numbers)[0] != 0) return;
    static constexpr KeyCodes kRxvt[] = {kUp, kDown, kRight, kLeft};
    key = kRxvt[final - 'a'];
    modifiers.shift = true;
  } else {
    key = CursorOrPfKey(final);
  }
  if (key) Extended(ScanOf(*key, modifiers), modifiers.shift);
}

void KeyDecoder::FinishSs3(std::uint8_t final) {
  const auto numbers = Numbers(parameters_);
  if (!numbers || numbers->size() > 2) return;
  // Old xterms put the modifier straight after ESC O ("ESC O 5 D"), newer ones after "1;".
  const Modifiers modifiers = ModifiersOf(numbers->back());
  if (final >= 'a' && final <= 'd') {
    // rxvt: ESC O a..d, Ctrl with the cursor keys
    if (parameters_.empty()) {
      static constexpr KeyCodes kRxvt[] = {kUp, kDown, kRight, kLeft};
      Extended(kRxvt[final - 'a'].ctrl);
    }
    return;
  }
  if (parameters_.empty()) {
    // The keypad in application mode: Enter, = and * + , - . / 0-9.
    if (final == 'M') {
      Character(13);
      return;
    }
    if (final == 'X') {
      Character('=');
      return;
    }
    if (final >= 'j' && final <= 'y') {
      Character(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']));
      return;
    }
  }
  if (const auto key = CursorOrPfKey(final)) Extended(ScanOf(*key, modifiers), modifiers.shift);
}

void KeyDecoder::Character(std::uint8_t code) {
  keys_.push_back({code, false, false});
}

void KeyDecoder::Extended(std::uint8_t scan, bool shift) {
  keys_.push_back({scan, true, shift});
}

}  // namespace nimb
