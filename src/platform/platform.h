// The whole outside world of one door run, as the six seams, and the attachable console when
// the machine has one.
#pragma once

#include "platform/attachable_console.h"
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
  AttachableConsole& console = NoConsole();

  // What stands in for the console on a platform that has none; it keeps nothing.
  static AttachableConsole& NoConsole() {
    static NoAttachableConsole none;
    return none;
  }
};

}  // namespace nimb
