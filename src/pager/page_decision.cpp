/*
 * Makes the pager's choices from plain values, without touching the screen, the keyboard or a
 * file. The list match feeds DecidePage, and the page mode it returns is the one FrameToneOf later
 * turns into sound or silence.
 */
#include "pager/page_decision.h"

#include "support/text.h"

namespace zombrel {

namespace {

char Upper(char c) {
  return nimb::UpCaseChar(c);
}

}  // namespace

bool InNoPageList(const NoPageList& list, std::string_view userName, std::string_view handle) {
  const ShortStr name = nimb::UpperCase(userName);
  const ShortStr alias = nimb::UpperCase(handle);
  bool found = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ShortStr entry = nimb::UpperCase(list[i].view());
    // An empty entry is no name: it never matches a caller without a handle.
    if (!entry.empty() && (entry == name || entry == alias)) found = true;
    // Looks one entry ahead; the bounds test stands before list[i + 1] so that a full list is not
    // read past its end.
    if (list[i].empty() || i + 1 >= list.size() || list[i + 1].empty()) break;
  }
  return found;
}

// With the sysop away, mode 'f' still gives a normal page, run as 'N'; 'Y' gives the not-now path.
PageDecision DecidePage(bool sysopAvailable, char pageMode, bool inNoPageList,
                        char emergencyEnabled) {
  if (sysopAvailable) return {PagePath::NormalPage, pageMode, false};
  const char mode = Upper(pageMode);
  if (mode == 'F' || mode == 'O') return {PagePath::NormalPage, 'N', false};
  return {PagePath::NotNow, pageMode, !inNoPageList && Upper(emergencyEnabled) == 'Y'};
}

// Only the capital counts for the speaker: 'v' falls through to None.
FrameTone FrameToneOf(char pageMode, bool scrollLockQuiet) {
  if (pageMode == 'V') return FrameTone::Speaker;
  if (scrollLockQuiet) return FrameTone::None;
  const char mode = Upper(pageMode);
  return mode == 'N' || mode == 'O' ? FrameTone::WhenPageable : FrameTone::None;
}

bool PageHasTone(char pageMode, bool scrollLockQuiet, bool sysopAvailable) {
  const FrameTone tone = FrameToneOf(pageMode, scrollLockQuiet);
  return tone == FrameTone::Speaker || (tone == FrameTone::WhenPageable && sysopAvailable);
}

}  // namespace zombrel
