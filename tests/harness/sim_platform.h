// A whole simulated platform for one door run: files in a temporary directory, virtual time,
// a scripted caller's line and sysop keyboard, a recorded speaker; no terminal.
#pragma once

#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_line.h"
#include "platform/sim/sim_os.h"
#include "platform/sim/sim_speaker.h"

namespace nimb::test {

struct SimPlatform {
  SimOs os;
  SimClock clock;
  HeadlessScreen screen;
  SimKeyboard keyboard;
  SimSpeaker speaker{clock};
  SimLine line{&clock};
  Platform platform{os, clock, screen, keyboard, speaker, line};
};

}  // namespace nimb::test
