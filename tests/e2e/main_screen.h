// The pager's main screen as share/ANSIS/ZOMBAIN.ANS draws it, with the reason field of
// share/DIE_ZOMB.CFG: what a caller and the sysop see while the door waits for the reason.
#pragma once

#include "harness/screen_rows.h"

namespace nimb::test {

// Rows 1 to 23; the sysop's screen shows the status line below them.
inline ScreenRows MainScreenWithReasonField() {
  // clang-format off
  return {
      "╔═════════════════════════════════════════════════════════════════════════════╗",
      "║                                                                             ║",
      "║                     ▄▄▄  z O M B R E L   p A G E R  ▄▄▄                     ║",
      "║                                                                             ║",
      "║       The sysop is paged at the console with a tone and an animation.       ║",
      "║           Tell the sysop why you want to chat, then press Enter.            ║",
      "║                       An empty reason ends the page.                        ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║                       ──────  rEASON fOR cHAT  ──────                       ║",
      "║                                                                             ║",
      "║          ........................................................           ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║                    zombrel pager  -  nimb door framework                    ║",
      "╚═════════════════════════════════════════════════════════════════════════════╝",
      "",
  };
  // clang-format on
}

}  // namespace nimb::test
