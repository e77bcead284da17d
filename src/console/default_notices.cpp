#include "console/default_notices.h"

#include "door/door.h"
#include "support/text.h"

namespace nimb {

void TimeLeftNotice(Door& door, std::uint16_t minutesLeft) {
  if (minutesLeft >= 1 && minutesLeft <= 3) {
    door.Out.WriteLine(
        (door.LanguageText(65) + " " + NumToText(minutesLeft) + " " + door.LanguageText(40) + "!\a")
            .view());
  } else if (minutesLeft == 0) {
    door.Out.WriteLine(door.LanguageText(64).view());
    door.Port.WaitOutputDrained();
  }
}

bool InactivityNotice(Door& door, std::uint16_t idleMinutes) {
  if (idleMinutes == 3) {
    door.Out.WriteLine((door.LanguageText(67) + "\a").view());
  } else if (idleMinutes == 4) {
    door.Out.WriteLine((door.LanguageText(66) + "\a").view());
    door.Port.WaitOutputDrained();
    return true;
  }
  return false;
}

}  // namespace nimb
