// The door's own settings from the environment, beside those the platform reads: read once,
// when the door is built, into its options.
//   NIMB_CALLER_DEL  `delete` (the default) or `backspace`, in any letter case: what the
//                    caller's DEL (0x7F) is.
#pragma once

#include "board/door_options.h"

namespace nimb {

class Os;

// The NIMB_CALLER_DEL setting; an unknown value is named on stderr and the default kept.
CallerDelKey ReadCallerDel(Os& os);

}  // namespace nimb
