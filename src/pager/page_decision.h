// Whether and how the sysop is paged: the no-page test and the decision between the normal
// page and the not-now path.
#pragma once

#include <string_view>

#include "pager/pager_config.h"

namespace zombrel {

// True when the caller's name or handle is on the list (whole texts, CP437 upper-cased).
// The comparison stops at the first empty entry (an empty entry 1 hides the names below it);
// an empty entry matches nobody, not even a caller without a handle.
bool InNoPageList(const NoPageList& list, std::string_view userName, std::string_view handle);

enum class PagePath { NormalPage, NotNow };

struct PageDecision {
  PagePath path = PagePath::NotNow;
  char pageMode = 0;            // the page mode the chosen path runs with
  bool offerEmergency = false;  // the not-now path offers the emergency page
};

// `pageMode` is the configured mode, already "Y" for a caller on the no-page list.
PageDecision DecidePage(bool sysopAvailable, char pageMode, bool inNoPageList,
                        char emergencyEnabled);

// Whether a normal page's frames sound: a capital V always, Scroll Lock silences the rest, and
// N or O sound only while the sysop may be paged.
bool PageHasTone(char pageMode, bool scrollLockQuiet, bool sysopAvailable);

}  // namespace zombrel
