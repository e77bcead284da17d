/*
 * Turns a one-character code into the text it stands for: System and Caller each look the
 * character up in a table of functions and run the one found, passing on the shared parts and the
 * use. A character without an entry gives an empty text. Most entries just return their text, but
 * a coloured language text that is to be shown is written to the output at once and comes back
 * empty, so whatever precedes the code must be written before the lookup.
 */
#include "markup/data_codes.h"

#include <limits>

#include "board/board_config.h"
#include "board/board_data.h"
#include "board/caller_record.h"
#include "board/date_texts.h"
#include "board/language_texts.h"
#include "markup/markup_codes.h"
#include "platform/clock.h"
#include "support/text.h"
#include "support/text_output.h"

namespace nimb {

namespace {

using Parts = DataCodes::Parts;
using DataCode = DataCodes::Code;

// A language text in a data code's place: a coloured one goes through the standard output, so
// that its colour takes effect on both sides (measured, it is its characters alone).
ShortStr Shown(const Parts& d, DataUse use, const RalText& text) {
  // Measuring must leave both screens alone, so even a coloured text comes back as bare
  // characters. With colour 0 there is no colour to apply, and the text is left to the caller to
  // write.
  if (use == DataUse::Measure || text.colour == 0) return ShortStr(text.text);
  // The text is out after this write; returning it as well would show it twice.
  d.out.Write(ColouredRalText(text, true).view());
  return {};
}

ShortStr Language(const Parts& d, DataUse use, TextNumber n) {
  return Shown(d, use, d.language.StoredText(n));
}

// The record's numbers are 32-bit signed values to the texts (a 32-bit count above 2^31 - 1
// reads as negative, as the board's own longint does).
template <typename T>
std::int32_t AsNumber(const LittleEndian<T>& field) {
  // The inner cast reads the field as its own type, the outer one makes it signed: a 16-bit 65535
  // stays 65535, a 32-bit 4294967295 becomes -1.
  return static_cast<std::int32_t>(static_cast<T>(field));
}

// A number field of the caller record, written with NumToText.
template <auto Field>
ShortStr Number(const Parts& d, DataUse) {
  return NumToText(AsNumber(d.caller.Record.*Field));
}

// The field is a template argument, so each one gets a function of its own that fits a table entry
// as it stands.
template <auto Field>
ShortStr Text(const Parts& d, DataUse) {
  return (d.caller.Record.*Field).get();
}

template <auto Field>
ShortStr Date(const Parts& d, DataUse) {
  return d.dates.FormatDate((d.caller.Record.*Field).view(), 0);
}

template <auto Field>
ShortStr Flags(const Parts& d, DataUse) {
  return FlagsText(d.caller.Record.*Field);
}

// The language's "on" or "off" for one bit of an attribute byte.
template <auto Field, std::uint8_t Mask>
ShortStr OnOff(const Parts& d, DataUse use) {
  // With mask 0x08, an attribute byte of 0x0C gives "on" and one of 0x04 gives "off".
  return Language(d, use, (d.caller.Record.*Field & Mask) != 0 ? kTextOn : kTextOff);
}

// Downloads per upload, in 32-bit arithmetic; a divisor that comes to 0 gives 0.
ShortStr Ratio(std::int32_t down, std::int32_t up) {
  // One is added to the uploads, so a caller without any still gets a ratio: 10 down and 0 up give
  // 10, 10 down and 4 up give 10 / 5 = 2. The sum is unsigned because signed overflow is
  // undefined.
  const auto divisor =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(up) + 1u);  // wraps as 32 bits do
  // Only an `up` of -1 leads here.
  if (divisor == 0) return NumToText(0);
  // -2147483648 / -1 does not fit 32 bits, so the division is done in 64 and the result capped at
  // 2147483647.
  const std::int64_t quotient = std::int64_t{down} / divisor;
  return NumToText(static_cast<std::int32_t>(
      std::min<std::int64_t>(quotient, std::numeric_limits<std::int32_t>::max())));
}

// Returns the text with its colour still apart, so that code S can shorten the name before it is
// shown.
RalText Weekday(const Parts& d) {
  const int weekday = d.clock.Now().weekday;
  // The day names must be numbered in a row from kTextFirstWeekday, in the clock's order of days;
  // the remainder folds a 7 onto 0.
  return d.language.StoredText(static_cast<TextNumber>(kTextFirstWeekday + (weekday % 7)));
}

ShortStr WeekdayName(const Parts& d, DataUse use) {
  return Shown(d, use, Weekday(d));
}

// The counts are read afresh at each use; when there are none, the code shows 0.
ShortStr MessageCount(const Parts& d, std::uint16_t MessageCounts::*field) {
  const std::optional<MessageCounts> counts = ReadMessageCounts(d.os, d.board);
  return NumToText(counts ? (*counts).*field : 0);
}

ShortStr OneChar(char c) {
  return ShortStr(std::string_view(&c, 1));
}

// The Ctrl-K codes that stand for data. (Those that act are the control codes'.)
constexpr auto kSystemDataCodes = [] {
  using Entry = CodeEntry<DataCode>;
  using R = ExitInfoRecord;
  // An entry is found by the character it names, not by its place in the list. Letters must be
  // given in upper case here, since the lookup raises the code first.
  return CodeTable<DataCode>({
      Entry{'1', Number<&R::MessageArea>},
      Entry{'2', Number<&R::FileArea>},
      Entry{'A', Number<&R::TotalSystemCalls>},
      Entry{'B', Text<&R::LastCallerName>},
      Entry{'C', [](const Parts& d, DataUse) { return MessageCount(d, &MessageCounts::count); }},
      Entry{'D', [](const Parts& d, DataUse) { return MessageCount(d, &MessageCounts::lowest); }},
      Entry{'E', [](const Parts& d, DataUse) { return MessageCount(d, &MessageCounts::highest); }},
      Entry{'F', Number<&R::TimesPagedSysop>},
      Entry{'G', WeekdayName},
      Entry{'S',
            [](const Parts& d, DataUse use) {
              // Cut before Shown adds the colour, so the three characters are all from the name:
              // "Monday" gives "Mon".
              RalText name = Weekday(d);
              name.text = name.text.substr(0, 3);
              return Shown(d, use, name);
            }},
      Entry{'H', [](const Parts& d, DataUse) { return NumToText(CountUsers(d.os, d.board)); }},
      Entry{'I', [](const Parts& d, DataUse) { return d.dates.TimeText(false); }},
      Entry{'J', [](const Parts& d,
                    DataUse) { return d.dates.FormatDate(d.dates.TodayText().view(), 0); }},
      Entry{'M', Number<&R::MinutesUsedToday>},
      Entry{'N', [](const Parts&, DataUse) { return ShortStr("00"); }},
      Entry{'O', Number<&R::TimeLeftMinutes>},
      Entry{'P', [](const Parts&, DataUse) { return ShortStr("00"); }},
      Entry{'R', Number<&R::BaudRate>},
      Entry{'V', Text<&R::EventStartTime>},
      Entry{'W', [](const Parts& d,
                    DataUse) { return PadLeft(NumToText(d.caller.NodeNumber).view(), 2, '0'); }},
  });
}();

constexpr auto kCallerDataCodes = [] {
  using Entry = CodeEntry<DataCode>;
  using R = ExitInfoRecord;
  return CodeTable<DataCode>({
      Entry{'A', Text<&R::UserName>},
      Entry{'B', Text<&R::Location>},
      Entry{'C', [](const Parts&, DataUse) { return ShortStr("Unknown"); }},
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
            [](const Parts& d, DataUse) {
              // The first word of the name: "SOME CALLER" gives "SOME". Without a blank, find
              // returns npos and substr keeps the whole name.
              const std::string_view name = d.caller.Record.UserName.view();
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
            [](const Parts& d, DataUse use) {
              // The stored number is an offset: a DateFormat of 2 picks text kTextDateFormats + 2,
              // so these texts must keep their order. The code for the sex works the same way.
              return Language(
                  d, use, static_cast<TextNumber>(kTextDateFormats + d.caller.Record.DateFormat));
            }},
      Entry{'=',
            [](const Parts& d, DataUse use) {
              return Language(d, use, d.caller.Record.ForwardTo.empty() ? kTextOff : kTextOn);
            }},
      Entry{'>',
            [](const Parts& d, DataUse use) {
              const ExitInfoRecord& r = d.caller.Record;
              // Only the "nobody" text may be written out in colour; a forwarding name is returned
              // as plain text.
              return r.ForwardTo.empty() ? Language(d, use, kTextNobody) : r.ForwardTo.get();
            }},
      Entry{'?',
            [](const Parts& d, DataUse) {
              return Ratio(d.caller.Record.DownloadFiles, d.caller.Record.UploadFiles);
            }},
      Entry{'@',
            [](const Parts& d, DataUse) {
              return Ratio(d.caller.Record.DownloadKb, d.caller.Record.UploadKb);
            }},
      Entry{'[', Number<&R::DownloadLimitKb>},
      Entry{'\\', [](const Parts& d, DataUse) { return ShortStr(d.language.LanguageName()); }},
      Entry{']', Text<&R::Comment>},
      Entry{'!', [](const Parts& d, DataUse) { return OneChar(d.caller.Record.DefaultProtocol); }},
      Entry{'*', Number<&R::FileGroup>},
      Entry{'+', Number<&R::MessageGroup>},
      Entry{'#',
            [](const Parts& d, DataUse) {
              return GroupName(d.os, d.board, "FGROUPS.RA", d.caller.Record.FileGroup);
            }},
      Entry{')',
            [](const Parts& d, DataUse) {
              return GroupName(d.os, d.board, "MGROUPS.RA", d.caller.Record.MessageGroup);
            }},
      Entry{'\'',
            [](const Parts& d, DataUse use) {
              return Language(d, use, static_cast<TextNumber>(kTextSexes + d.caller.Record.Sex));
            }},
  });
}();

}  // namespace

ShortStr DataCodes::System(char code, DataUse use) const {
  // The cast keeps a character above 127 from becoming a negative index where char is signed.
  const DataCode data = kSystemDataCodes[static_cast<unsigned char>(UpCaseChar(code))];
  return data ? data(parts_, use) : ShortStr();
}

// The same letter means something else here than in System: A is the caller's name, there the
// total of calls.
ShortStr DataCodes::Caller(char code, DataUse use) const {
  const DataCode data = kCallerDataCodes[static_cast<unsigned char>(UpCaseChar(code))];
  return data ? data(parts_, use) : ShortStr();
}

// Works as for showing, so a coloured text is written at once and the result is empty; only an
// uncoloured one is returned.
ShortStr DataCodes::LanguageText(TextNumber n) const {
  return Language(parts_, DataUse::Show, n);
}

}  // namespace nimb
