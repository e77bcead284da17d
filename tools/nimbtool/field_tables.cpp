/*
 * Lists the members of six record types and ties each list to a description key, a file name and a
 * record size. The macro F takes name, offset and type from the struct itself, so a table cannot
 * disagree with the record about where a listed member lies. The Find functions search these
 * tables and return null when nothing matches, while ConfigFormat and its siblings pick a format
 * by its fixed position. What they return points into static tables and stays valid while the
 * program runs.
 */
#include "field_tables.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "support/text.h"

namespace nimbtool {

namespace {

using nimb::ExitInfoRecord;
using nimb::LanguageRecord;
using nimb::LimitsRecord;
using nimb::ModemConfig;
using nimb::SystemConfig;
using nimb::UserOnRecord;

// Binds NIMBTOOL_FIELD to one record type. It is undefined after each table because the next one
// defines F with another record, and a differing redefinition is an error.
#define F(Name) NIMBTOOL_FIELD(ExitInfoRecord, Name)
// DumpText prints the fields in table order, so the entries follow the record. A member added to
// the record needs an entry here before FindField or a dump can see it.
constexpr std::array kExitInfoFields = {
    F(BaudRate),        F(TotalSystemCalls), F(LastCallerName),   F(Reserved42),
    F(UserName),        F(Location),         F(Reserved303),      F(Address1),
    F(Address2),        F(Address3),         F(Handle),           F(Comment),
    F(Reserved624),     F(DataPhone),        F(VoicePhone),       F(LastCallTime),
    F(LastCallDate),    F(Attribute1),       F(Attribute2),       F(FlagsA),
    F(FlagsB),          F(FlagsC),           F(FlagsD),           F(NetmailCredit),
    F(Reserved685),     F(MessagesPosted),   F(SecurityLevel),    F(HighMessageRead),
    F(TimesCalled),     F(UploadFiles),      F(DownloadFiles),    F(UploadKb),
    F(DownloadKb),      F(Reserved717),      F(MinutesUsedToday), F(ScreenLength),
    F(Reserved725),     F(UserGroup),        F(Reserved728),      F(FirstCallDate),
    F(BirthDate),       F(SubscriptionDate), F(Reserved1155),     F(LanguageNumber),
    F(DateFormat),      F(ForwardTo),        F(MessageArea),      F(FileArea),
    F(DefaultProtocol), F(FileGroup),        F(Reserved1201),     F(Sex),
    F(Reserved1203),    F(MessageGroup),     F(Reserved1209),     F(EventStatus),
    F(EventStartTime),  F(EventErrorLevel),  F(Reserved1265),     F(TimeLeftMinutes),
    F(Reserved1295),    F(UserRecordNumber), F(Reserved1301),     F(TimesPagedSysop),
    F(DownloadLimitKb), F(TimeOfCreation),   F(Reserved1313),     F(WantsChat),
    F(Reserved1318),    F(ErrorFreeConnect), F(SysopNextFlag),    F(EmsiSession),
    F(Reserved1974),    F(EmsiCapabilities), F(EmsiRequests),     F(EmsiSoftware),
    F(Reserved2179),    F(PageReason),       F(StatusLineMode),   F(Reserved2264),
    F(RipMode),         F(Reserved2277),
};
#undef F

#define F(Name) NIMBTOOL_FIELD(UserOnRecord, Name)
// The Reserved entries keep the table a full list of the record; named() is false for them, so
// FindField and the text dump pass over them.
constexpr std::array kUserOnFields = {
    F(OnName),   F(OnHandle),    F(OnLine),       F(Reserved73),  F(OnCity),
    F(OnStatus), F(Reserved102), F(OnStatusText), F(Reserved114),
};
#undef F

#define F(Name) NIMBTOOL_FIELD(SystemConfig, Name)
// Array members need no special entry: decltype in the macro sees the array type, and MakeField
// sets count and isArray from it.
constexpr std::array kConfigFields = {
    F(Version),
    F(Reserved2),
    F(PagingStart),
    F(PagingEnd),
    F(Reserved679),
    F(TextFilesDir),
    F(Reserved873),
    F(MessageBaseDir),
    F(SystemPath),
    F(Reserved1117),
    F(ChatTitle),
    F(LogFileName),
    F(Reserved1471),
    F(DirectVideo),
    F(SnowCheck),
    F(Reserved1477),
    F(TextCommandsAllowed),
    F(Reserved1497),
    F(StatusLineForeground),
    F(StatusLineBackground),
    F(Reserved1526),
    F(WantsChatForeground),
    F(WantsChatBackground),
    F(Reserved1530),
    F(MultiLine),
    F(Reserved1539),
    F(ShortLogFormat),
    F(Reserved1548),
    F(SysopMacros),
    F(Reserved2162),
    F(ExternalChatCommand),
    F(Reserved2883),
    F(SemaphoreDir),
    F(Reserved3088),
};
#undef F

#define F(Name) NIMBTOOL_FIELD(ModemConfig, Name)
// An F name that is not a member of ModemConfig fails to compile, so renaming one in the struct
// shows up here.
constexpr std::array kModemFields = {
    F(Reserved0), F(BreakOnPurge), F(Reserved11), F(ErrorFreeSuffix), F(Reserved859),
};
#undef F

#define F(Name) NIMBTOOL_FIELD(LimitsRecord, Name)
// These names are also what FindField matches, so renaming a member changes the name it is looked
// up by.
constexpr std::array kLimitsFields = {
    F(Security),
    F(DailyMinutes),
    F(DownloadKb),
    F(Reserved28),
};
#undef F

#define F(Name) NIMBTOOL_FIELD(LanguageRecord, Name)
constexpr std::array kLanguageFields = {
    F(LanguageName), F(Reserved21),      F(LanguageFile),
    F(Reserved83),   F(LanguageTextDir), F(Reserved205),
};
#undef F

// The order is fixed twice over: AllFormats promises it to its callers, and the accessors at the
// end index into it. The bool is multiRecord: false makes SplitRecords treat the file as one
// record, true as a run of them.
const std::array<FileFormat, 6> kFormats = {{
    {"config", "CONFIG.RA", sizeof(SystemConfig), false, kConfigFields},
    {"modem", "MODEM.RA", sizeof(ModemConfig), false, kModemFields},
    {"exitinfo", "EXITINFO.BBS", sizeof(ExitInfoRecord), false, kExitInfoFields},
    {"useron", "USERON.BBS", sizeof(UserOnRecord), true, kUserOnFields},
    {"limits", "LIMITS.RA", sizeof(LimitsRecord), true, kLimitsFields},
    {"languages", "LANGUAGE.RA", sizeof(LanguageRecord), true, kLanguageFields},
}};

}  // namespace

std::span<const FileFormat> AllFormats() {
  return kFormats;
}

// The key's letter case does not matter, so "Limits" finds "limits"; an unknown key gives null,
// which the caller must check.
const FileFormat* FindFormatByKey(std::string_view key) {
  for (const FileFormat& format : kFormats) {
    if (nimb::EqualIgnoringCase(format.key, key)) return &format;
  }
  return nullptr;
}

const FileFormat* FindFormatByFileName(std::string_view fileName) {
  for (const FileFormat& format : kFormats) {
    if (nimb::EqualIgnoringCase(format.fileName, fileName)) return &format;
  }
  return nullptr;
}

// Unlike the format lookups this one is exact about letter case. A Reserved member is not found
// even by its right name, so the result is null for it as for an unknown one.
const FieldInfo* FindField(const FileFormat& format, std::string_view name) {
  for (const FieldInfo& field : format.fields) {
    if (field.named() && field.name == name) return &field;
  }
  return nullptr;
}

// The index must match the row in kFormats; moving or inserting a row there means changing these
// accessors too.
const FileFormat& ConfigFormat() {
  return kFormats[0];
}
const FileFormat& ModemFormat() {
  return kFormats[1];
}
const FileFormat& ExitInfoFormat() {
  return kFormats[2];
}
const FileFormat& UserOnFormat() {
  return kFormats[3];
}
const FileFormat& LimitsFormat() {
  return kFormats[4];
}
const FileFormat& LanguageFormat() {
  return kFormats[5];
}

}  // namespace nimbtool
