#include "board/date_texts.h"

#include "board/caller_record.h"
#include "board/language_numbers.h"
#include "board/language_texts.h"
#include "platform/clock.h"
#include "support/dates.h"

namespace nimb {

ShortStr DateTexts::TodayText() const {
  return nimb::TodayText(clock_.Now());
}

ShortStr DateTexts::TimeText(bool withSeconds, bool withHundredths) const {
  return nimb::TimeText(clock_.Now(), withSeconds, withHundredths);
}

ShortStr DateTexts::FormatDate(std::string_view date, std::uint8_t format) const {
  return nimb::FormatDate(date, format, caller_.Record.DateFormat, [this](int month) {
    // The month's name without its colour: a date is shown inside other text.
    return language_.PlainLanguageText(static_cast<TextNumber>(kTextFirstMonth + month));
  });
}

}  // namespace nimb
