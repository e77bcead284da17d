// The framework's settings that a door program may change before DoorStart.
#pragma once

#include "support/short_str.h"

namespace nimb {

struct DoorOptions {
  bool BacktickCodesOn = true;
  bool ControlCodesOn = true;
  ShortStr DefaultStopKeys = "sS";
  bool EmbeddedDisplayPause = true;
  bool ShowLanguageWarnings = true;
  bool LanguageColoursOn = true;
  ShortStr DefaultLanguageFile{"ENGLISH.RAL", 80};
  ShortStr StatusHelpLine1{"", 80};
  ShortStr StatusHelpLine2{"", 80};
  ShortStr SysopChatColour = "`a12:";
  ShortStr CallerChatColour = "`a3:";
};

}  // namespace nimb
