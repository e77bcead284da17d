// The sysop's keyboard in tests: keys typed by the script, shift flags set by it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "platform/keyboard.h"

namespace nimb {

class SimKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override {
    ++looks;
    if (onLook) onLook(looks);
    return !keys.empty();
  }
  std::uint8_t ReadKey() override {
    if (keys.empty()) return 0;
    const std::uint8_t key = keys.front();
    keys.pop_front();
    return key;
  }
  std::uint8_t ShiftFlags() override { return shiftFlags; }

  // Plain keys as bytes; an extended key as 0 and its scan code.
  void Type(std::string_view bytes) { keys.insert(keys.end(), bytes.begin(), bytes.end()); }
  void Extended(std::uint8_t scan) {
    keys.push_back(0);
    keys.push_back(scan);
  }

  std::deque<std::uint8_t> keys;
  std::uint8_t shiftFlags = 0;
  // The door's looks at the keyboard so far: every heartbeat (InputPoll) makes one, and so does
  // every wait for a sysop's key. A test injects a fault at a chosen look through onLook.
  std::uint64_t looks = 0;
  std::function<void(std::uint64_t look)> onLook;
};

}  // namespace nimb
