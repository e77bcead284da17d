// The caller's terminal on the test board: plain, ANSI or AVATAR, at 19200 bit/s.
#pragma once

#include "harness/test_board.h"

namespace nimb::test {

enum class CallerMode { Plain, Ansi, Avatar };

inline void SetCallerMode(TestBoard& board, CallerMode mode) {
  board.exitInfo.BaudRate = 19200;
  board.exitInfo.Attribute1 = mode == CallerMode::Plain ? 0 : 0x08;
  board.exitInfo.Attribute2 = mode == CallerMode::Avatar ? 0x02 : 0;
}

}  // namespace nimb::test
