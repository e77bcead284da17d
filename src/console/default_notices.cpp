#include "console/default_notices.h"

#include "board/language_texts.h"
#include "support/text.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"

namespace nimb {

void CallerNotices::Show(std::string_view text) {
  if (place_ != nullptr) {
    place_->ShowNotice(text);
  } else {
    out_.WriteLine(text);
  }
}

void CallerNotices::TimeLeft(std::uint16_t minutesLeft) {
  if (minutesLeft >= 1 && minutesLeft <= 3) {
    Show((language_.LanguageText(kTextTimeRemaining) + " " + NumToText(minutesLeft) + " " +
          language_.LanguageText(kTextMinutes) + "!\a")
             .view());
  } else if (minutesLeft == 0) {
    Show(language_.LanguageText(kTextDailyLimitExceeded).view());
    port_.WaitOutputDrained();
  }
}

bool CallerNotices::Inactivity(std::uint16_t idleMinutes) {
  if (idleMinutes == 3) {
    Show((language_.LanguageText(kTextInactivityWarning) + "\a").view());
  } else if (idleMinutes == 4) {
    Show((language_.LanguageText(kTextInactivityDisconnect) + "\a").view());
    port_.WaitOutputDrained();
    return true;
  }
  return false;
}

}  // namespace nimb
