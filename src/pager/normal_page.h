// The normal page: the ban check, the PRESS C bar on the local screen, the animation on both
// sides, and its four endings (answered, refused, abandoned, unanswered).
#pragma once

#include <string_view>

#include "pager/page_parts.h"

namespace zombrel {

class EmergencyPage;

inline constexpr std::string_view kPressCBar =
    "  \xFE         PRESS C TO CHAT, OR ANY OTHER KEY TO ABORT THE PAGE.            \xFE   ";

class NormalPage {
 public:
  NormalPage(const PageParts& parts, EmergencyPage& emergency)
      : parts_(parts), emergency_(emergency) {}

  // The whole page; every ending ends the door.
  [[noreturn]] void RunNormalPage();
  // Nobody answered: NOTHERE, then the emergency offer or the wave.
  [[noreturn]] void NoAnswer();

 private:
  PageParts parts_;
  EmergencyPage& emergency_;
};

}  // namespace zombrel
