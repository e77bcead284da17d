// The whole outside world of one door run, as the six seams.
#pragma once

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/local_screen.h"
#include "platform/os.h"
#include "platform/serial_driver.h"
#include "platform/speaker.h"

namespace nimb {

struct Platform {
  Os& os;
  Clock& clock;
  LocalScreen& screen;
  Keyboard& keyboard;
  Speaker& speaker;
  SerialDriver& serial;
};

}  // namespace nimb
