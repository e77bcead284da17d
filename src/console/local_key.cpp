#include "console/local_key.h"

#include "platform/keyboard.h"
#include "platform/waits.h"

namespace nimb {

namespace {

constexpr std::uint32_t kKeyWaitMilliseconds = 55;

}  // namespace

std::uint8_t ReadLocalKey(Keyboard& keyboard, Waits& waits) {
  while (!keyboard.KeyWaiting()) waits.Idle(kKeyWaitMilliseconds);
  const std::uint8_t key = keyboard.ReadKey();
  if (key == 0) {
    while (!keyboard.KeyWaiting()) waits.Idle(kKeyWaitMilliseconds);
    keyboard.ReadKey();
  }
  return key;
}

}  // namespace nimb
