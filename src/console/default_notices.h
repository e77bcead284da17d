// The notices start-up installs: the time-left warnings of the last minutes and the inactivity
// warning and disconnection.
#pragma once

#include <cstdint>

namespace nimb {

class CommPort;
class LanguageTexts;
class TextOutput;

struct NoticeParts {
  TextOutput& out;
  const LanguageTexts& language;
  CommPort& port;
};

// The minute hook: a warning at 3, 2 and 1 minutes left, the end notice at 0.
void TimeLeftNotice(const NoticeParts& parts, std::uint16_t minutesLeft);
// The inactivity handler: a warning after 3 idle minutes; after 4 the notice and true
// (disconnect).
bool InactivityNotice(const NoticeParts& parts, std::uint16_t idleMinutes);

}  // namespace nimb
