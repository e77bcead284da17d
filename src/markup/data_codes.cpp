// The data codes: Ctrl-K and a character stands for system data, Ctrl-F and a character for the
// caller's data from the caller record.
#include <limits>

#include "door/door.h"
#include "markup/filter_char.h"
#include "markup/markup_codes.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::uint16_t kTextOn = 117;
constexpr std::uint16_t kTextOff = 118;
constexpr std::uint16_t kTextFirstWeekday = 251;
constexpr std::uint16_t kTextDateFormats = 476;
constexpr std::uint16_t kTextNobody = 489;
constexpr std::uint16_t kTextSexes = 651;

// The record's numbers are 32-bit signed values to the texts (a 32-bit count above 2^31 - 1
// reads as negative, as the board's own longint does).
template <typename T>
std::int32_t AsNumber(const LittleEndian<T>& field) {
  return static_cast<std::int32_t>(static_cast<T>(field));
}

// A number field of the caller record, written with NumToText.
template <auto Field>
ShortStr Number(Door& d) {
  return NumToText(AsNumber(d.Record().*Field));
}

template <auto Field>
ShortStr Text(Door& d) {
  return (d.Record().*Field).get();
}

template <auto Field>
ShortStr Date(Door& d) {
  return d.FormatDate((d.Record().*Field).view(), 0);
}

template <auto Field>
ShortStr Flags(Door& d) {
  return FlagsText(d.Record().*Field);
}

// The language's "on" or "off" for one bit of an attribute byte.
template <auto Field, std::uint8_t Mask>
ShortStr OnOff(Door& d) {
  return d.LanguageText((d.Record().*Field & Mask) != 0 ? kTextOn : kTextOff);
}

// Downloads per upload, in 32-bit arithmetic; a divisor that comes to 0 gives 0.
ShortStr Ratio(std::int32_t down, std::int32_t up) {
  const auto divisor =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(up) + 1u);  // wraps as 32 bits do
  if (divisor == 0) return NumToText(0);
  const std::int64_t quotient = std::int64_t{down} / divisor;
  return NumToText(static_cast<std::int32_t>(
      std::min<std::int64_t>(quotient, std::numeric_limits<std::int32_t>::max())));
}

ShortStr WeekdayName(Door& d) {
  const int weekday = d.platform.clock.Now().weekday;
  return d.LanguageText(static_cast<std::uint16_t>(kTextFirstWeekday + (weekday % 7)));
}

ShortStr MessageCount(Door& d, std::uint16_t MessageCounts::*field) {
  const std::optional<MessageCounts> counts = ReadMessageCounts(d);
  return NumToText(counts ? (*counts).*field : 0);
}

ShortStr OneChar(char c) {
  return ShortStr(std::string_view(&c, 1));
}

}  // namespace

const std::array<MarkupFilter::DataCode, 256>& MarkupFilter::SystemDataCodes() {
  using Entry = CodeEntry<DataCode>;
  using R = ExitInfoRecord;
  static constexpr auto kTable = CodeTable<DataCode>({
      Entry{'1', Number<&R::MessageArea>},
      Entry{'2', Number<&R::FileArea>},
      Entry{'A', Number<&R::TotalSystemCalls>},
      Entry{'B', Text<&R::LastCallerName>},
      Entry{'C', [](Door& d) { return MessageCount(d, &MessageCounts::count); }},
      Entry{'D', [](Door& d) { return MessageCount(d, &MessageCounts::lowest); }},
      Entry{'E', [](Door& d) { return MessageCount(d, &MessageCounts::highest); }},
      Entry{'F', Number<&R::TimesPagedSysop>},
      Entry{'G', WeekdayName},
      Entry{'S',
            [](Door& d) {
              ShortStr name = WeekdayName(d);
              name.cut(3);
              return name;
            }},
      Entry{'H', [](Door& d) { return NumToText(CountUsers(d)); }},
      Entry{'I', [](Door& d) { return d.TimeText(false); }},
      Entry{'J', [](Door& d) { return d.FormatDate(d.TodayText().view(), 0); }},
      Entry{'M', Number<&R::MinutesUsedToday>},
      Entry{'N', [](Door&) { return ShortStr("00"); }},
      Entry{'O', Number<&R::TimeLeftMinutes>},
      Entry{'P', [](Door&) { return ShortStr("00"); }},
      Entry{'R', Number<&R::BaudRate>},
      Entry{'V', Text<&R::EventStartTime>},
      Entry{'W', [](Door& d) { return PadLeft(NumToText(d.NodeNumber()).view(), 2, '0'); }},
      // Hang up: the carrier watch then ends the door.
      Entry{'X',
            [](Door& d) {
              if (!d.LocalMode()) d.Port.SetDtr(false);
              return ShortStr();
            }},
      // The next two characters are a colour in hex.
      Entry{'[',
            [](Door& d) {
              d.Markup.colourHexBuffer_ = kCollectPlaceholder;
              return ShortStr();
            }},
      Entry{'\\',
            [](Door& d) {
              d.Screen.ClearToEol();
              return ShortStr();
            }},
      // The next three characters are the number of a language text.
      Entry{']',
            [](Door& d) {
              d.Markup.textNumberBuffer_ = kCollectPlaceholder;
              return ShortStr();
            }},
      // The characters up to "|" name a file to show.
      Entry{'!',
            [](Door& d) {
              d.Markup.fileNameBuffer_ = kCollectPlaceholder;
              return ShortStr();
            }},
  });
  return kTable;
}

const std::array<MarkupFilter::DataCode, 256>& MarkupFilter::CallerDataCodes() {
  using Entry = CodeEntry<DataCode>;
  using R = ExitInfoRecord;
  static constexpr auto kTable = CodeTable<DataCode>({
      Entry{'A', Text<&R::UserName>},
      Entry{'B', Text<&R::Location>},
      Entry{'C', [](Door&) { return ShortStr("Unknown"); }},
      Entry{'D', Text<&R::DataPhone>},
      Entry{'E', Text<&R::VoicePhone>},
      Entry{'F', Date<&R::LastCallDate>},
      Entry{'G', Text<&R::LastCallTime>},
      Entry{'H', Flags<&R::FlagsA>},
      Entry{'I', Flags<&R::FlagsB>},
      Entry{'J', Flags<&R::FlagsC>},
      Entry{'K', Flags<&R::FlagsD>},
      Entry{'L', Number<&R::NetmailCredit>},
      Entry{'M', Number<&R::MessagesPosted>},
      Entry{'N', Number<&R::HighMessageRead>},
      Entry{'O', Number<&R::SecurityLevel>},
      Entry{'P', Number<&R::TimesCalled>},
      Entry{'Q', Number<&R::UploadFiles>},
      Entry{'R', Number<&R::UploadKb>},
      Entry{'S', Number<&R::DownloadFiles>},
      Entry{'T', Number<&R::DownloadKb>},
      Entry{'U', Number<&R::MinutesUsedToday>},
      Entry{'V', Number<&R::ScreenLength>},
      Entry{'W',
            [](Door& d) {
              const std::string_view name = d.Record().UserName.view();
              return ShortStr(name.substr(0, name.find(' ')));
            }},
      Entry{'X', OnOff<&R::Attribute1, 0x08>},
      Entry{'Y', OnOff<&R::Attribute1, 0x04>},
      Entry{'Z', OnOff<&R::Attribute1, 0x02>},
      Entry{'0', OnOff<&R::Attribute1, 0x40>},
      Entry{'1', OnOff<&R::Attribute1, 0x80>},
      Entry{'2', OnOff<&R::Attribute2, 0x01>},
      Entry{'8', OnOff<&R::Attribute2, 0x02>},
      Entry{';', OnOff<&R::Attribute2, 0x04>},
      Entry{'(', OnOff<&R::Attribute2, 0x80>},
      Entry{'3', Text<&R::Handle>},
      Entry{'4', Date<&R::FirstCallDate>},
      Entry{'5', Date<&R::BirthDate>},
      Entry{'6', Date<&R::SubscriptionDate>},
      Entry{'<',
            [](Door& d) {
              return d.LanguageText(
                  static_cast<std::uint16_t>(kTextDateFormats + d.Record().DateFormat));
            }},
      Entry{'=',
            [](Door& d) { return d.LanguageText(d.Record().ForwardTo.empty() ? kTextOff : kTextOn); }},
      Entry{'>',
            [](Door& d) {
              const ExitInfoRecord& r = d.Record();
              return r.ForwardTo.empty() ? d.LanguageText(kTextNobody) : r.ForwardTo.get();
            }},
      Entry{'?', [](Door& d) { return Ratio(d.Record().DownloadFiles, d.Record().UploadFiles); }},
      Entry{'@', [](Door& d) { return Ratio(d.Record().DownloadKb, d.Record().UploadKb); }},
      Entry{'[', Number<&R::DownloadLimitKb>},
      Entry{'\\', [](Door& d) { return ShortStr(d.Language.LanguageName()); }},
      Entry{']', Text<&R::Comment>},
      Entry{'!', [](Door& d) { return OneChar(d.Record().DefaultProtocol); }},
      Entry{'*', Number<&R::FileGroup>},
      Entry{'+', Number<&R::MessageGroup>},
      Entry{'#', [](Door& d) { return GroupName(d, "FGROUPS.RA", d.Record().FileGroup); }},
      Entry{')', [](Door& d) { return GroupName(d, "MGROUPS.RA", d.Record().MessageGroup); }},
      Entry{'\'',
            [](Door& d) {
              return d.LanguageText(static_cast<std::uint16_t>(kTextSexes + d.Record().Sex));
            }},
  });
  return kTable;
}

}  // namespace nimb
