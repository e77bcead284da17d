// A whole simulated platform for one door run: files in a temporary directory, virtual time,
// no terminal, keyboard, speaker or line.
#pragma once

#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_os.h"

namespace nimb::test {

struct SimPlatform {
  SimOs os;
  SimClock clock;
  HeadlessScreen screen;
  NoKeyboard keyboard;
  SilentSpeaker speaker;
  NoLine line;
  Platform platform{os, clock, screen, keyboard, speaker, line};
};

}  // namespace nimb::test
