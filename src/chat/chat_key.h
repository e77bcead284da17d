// A key as the chat forms read it: from the door's one stream of keys, with the side that typed
// it and an extended key's scan code read along with it.
#pragma once

#include <cstdint>

namespace nimb {

class Input;

inline constexpr std::uint8_t kKeyBell = 7;
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyCtrlA = 1;
inline constexpr std::uint8_t kKeyCtrlS = 19;
inline constexpr std::uint8_t kKeyEscape = 27;
inline constexpr std::uint8_t kKeyGrave = 96;

struct ChatKey {
  // Typed at the local keyboard (the sysop), else on the caller's line.
  bool local = false;
  bool extended = false;
  // The character, or an extended key's scan code.
  std::uint8_t code = 0;

  // The sysop's ^S or ESC, the keys that end a form. The code alone is compared, so an
  // extended key with scan code 19 or 27 (Alt-R, Alt-]) counts as well.
  bool EndsForm() const { return local && (code == kKeyCtrlS || code == kKeyEscape); }
};

// Waits for the next key (the door's heartbeat runs meanwhile).
ChatKey ReadChatKey(Input& keys);

}  // namespace nimb
