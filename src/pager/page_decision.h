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

// How a stored frame sounds: a capital V straight through the speaker whatever the paging
// status; otherwise Scroll Lock silences the page, and N or O ask for a tone that sounds only
// while the board's paging status lets the sysop be paged.
enum class FrameTone { Speaker, WhenPageable, None };
FrameTone FrameToneOf(char pageMode, bool scrollLockQuiet);

// Whether a normal page's frames sound.
bool PageHasTone(char pageMode, bool scrollLockQuiet, bool sysopAvailable);

}  // namespace zombrel
