// The door's own settings from the environment, beside those the platform reads: read once,
// when the door is built, into its options.
//   NIMB_CALLER_DEL  `delete` or `backspace`, in any letter case: what the caller's DEL (0x7F)
//                    is on every line; unset, the line decides (Backspace on a socket or the
//                    standard streams, Delete on a device).
#pragma once

#include "board/door_options.h"

namespace nimb {

class Os;

// The NIMB_CALLER_DEL setting; an unknown value is named on stderr and the line decides.
CallerDelKey ReadCallerDel(Os& os);

}  // namespace nimb
