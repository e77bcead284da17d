/*
 * Turns a count of minutes into a caller notice, acting on exact values only, so a minute for
 * which no call comes gets no notice later.
 */
#include "console/default_notices.h"

#include "board/language_texts.h"
#include "support/text.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"

namespace nimb {

void TimeLeftNotice(const NoticeParts& parts, std::uint16_t minutesLeft) {
  const LanguageTexts& language = parts.language;
  if (minutesLeft >= 1 && minutesLeft <= 3) {
    parts.out.WriteLine((language.LanguageText(kTextTimeRemaining) + " " + NumToText(minutesLeft) +
                         " " + language.LanguageText(kTextMinutes) + "!\a")
                            .view());
  } else if (minutesLeft == 0) {
    parts.out.WriteLine(language.LanguageText(kTextDailyLimitExceeded).view());
    // Waits until the final notice has gone out before returning to the caller of this function.
    parts.port.WaitOutputDrained();
  }
}

bool InactivityNotice(const NoticeParts& parts, std::uint16_t idleMinutes) {
  const LanguageTexts& language = parts.language;
  if (idleMinutes == 3) {
    parts.out.WriteLine((language.LanguageText(kTextInactivityWarning) + "\a").view());
  } else if (idleMinutes == 4) {
    parts.out.WriteLine((language.LanguageText(kTextInactivityDisconnect) + "\a").view());
    parts.port.WaitOutputDrained();
    // Only this branch returns true, and only after the output has drained, so the notice precedes
    // the disconnection.
    return true;
  }
  return false;
}

}  // namespace nimb
