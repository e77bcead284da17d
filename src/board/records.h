// The board's binary record images: EXITINFO.BBS, USERON.BBS entries, CONFIG.RA, MODEM.RA,
// LIMITS.RA and LANGUAGE.RA records. Each is a packed struct whose size and named offsets are
// checked at compile time; reserved bytes are read and written back untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/binary_fields.h"

namespace nimb {

#pragma pack(push, 1)

// EXITINFO.BBS: the caller's whole record, 2363 bytes.
struct ExitInfoRecord {
  // DownloadField turns this rate into an index of LimitsRecord::DownloadKb: 300 gives 0, 9600
  // gives 5, a rate without a field of its own such as 38400 gives 10, and 0 gives 11.
  U16Le BaudRate;  // 0 = local caller
  U32Le TotalSystemCalls;
  PString<35> LastCallerName;
  // The number in a Reserved name is the offset where the run starts. PString<35> takes 36 bytes,
  // one more than its characters, so LastCallerName at 6 ends at 42, and 42 + 199 = 241 is where
  // UserName starts. To name a field inside a run, split the run so that the sum stays the same: a
  // U16Le at 2264 would leave Reserved<10> Reserved2266.
  Reserved<199> Reserved42;
  PString<35> UserName;
  PString<25> Location;
  Reserved<51> Reserved303;
  PString<50> Address1;
  PString<50> Address2;
  PString<50> Address3;
  PString<35> Handle;
  PString<80> Comment;
  Reserved<4> Reserved624;
  PString<15> DataPhone;
  PString<15> VoicePhone;
  PString<5> LastCallTime;
  PString<8> LastCallDate;
  std::uint8_t Attribute1;  // bit 3: ANSI
  std::uint8_t Attribute2;  // bit 1: AVATAR
  std::uint8_t FlagsA;
  std::uint8_t FlagsB;
  std::uint8_t FlagsC;
  std::uint8_t FlagsD;
  I32Le NetmailCredit;
  Reserved<4> Reserved685;
  U16Le MessagesPosted;
  // ApplySecurity sets this even when no LIMITS.RA opens; the time left and the download limit
  // then keep their old values.
  U16Le SecurityLevel;
  I32Le HighMessageRead;
  I32Le TimesCalled;
  I32Le UploadFiles;
  I32Le DownloadFiles;
  I32Le UploadKb;
  I32Le DownloadKb;
  Reserved<4> Reserved717;
  // ApplySecurity subtracts this from the daily minutes as int, so use beyond the allowance cannot
  // wrap round to a huge unsigned time.
  I16Le MinutesUsedToday;
  U16Le ScreenLength;
  Reserved<1> Reserved725;
  U16Le UserGroup;
  Reserved<400> Reserved728;
  PString<8> FirstCallDate;
  PString<8> BirthDate;
  PString<8> SubscriptionDate;
  Reserved<1> Reserved1155;
  std::uint8_t LanguageNumber;
  std::uint8_t DateFormat;
  PString<35> ForwardTo;
  U16Le MessageArea;
  U16Le FileArea;
  char DefaultProtocol;
  U16Le FileGroup;
  Reserved<1> Reserved1201;
  std::uint8_t Sex;  // 0 unknown, 1 male, 2 female
  Reserved<4> Reserved1203;
  U16Le MessageGroup;
  Reserved<48> Reserved1209;
  std::uint8_t EventStatus;  // 1 = enabled
  PString<5> EventStartTime;
  std::uint8_t EventErrorLevel;
  Reserved<28> Reserved1265;
  // With 60 daily minutes and 45 used, ApplySecurity stores 15; with 60 or more used it stores 1,
  // not 0.
  U16Le TimeLeftMinutes;
  Reserved<4> Reserved1295;
  I16Le UserRecordNumber;
  Reserved<2> Reserved1301;
  U16Le TimesPagedSysop;
  // Taken from the matching limits record by BaudRate; when LIMITS.RA opens but no record matches,
  // this becomes 0.
  U16Le DownloadLimitKb;
  PString<5> TimeOfCreation;
  Reserved<4> Reserved1313;
  std::uint8_t WantsChat;
  Reserved<653> Reserved1318;
  std::uint8_t ErrorFreeConnect;
  std::uint8_t SysopNextFlag;
  std::uint8_t EmsiSession;
  Reserved<82> Reserved1974;
  PString<40> EmsiCapabilities;
  PString<40> EmsiRequests;
  PString<40> EmsiSoftware;
  Reserved<3> Reserved2179;
  PString<80> PageReason;
  std::uint8_t StatusLineMode;
  Reserved<12> Reserved2264;
  std::uint8_t RipMode;
  Reserved<86> Reserved2277;
};

// One entry of USERON.BBS, 214 bytes.
struct UserOnRecord {
  PString<35> OnName;
  PString<35> OnHandle;
  std::uint8_t OnLine;
  Reserved<2> Reserved73;  // connection rate, kept
  PString<25> OnCity;
  std::uint8_t OnStatus;
  Reserved<1> Reserved102;
  PString<10> OnStatusText;
  Reserved<100> Reserved114;
};

// CONFIG.RA, 6331 bytes; only the fields the door reads are named.
struct SystemConfig {
  U16Le Version;  // 0x0200 for 2.00
  Reserved<593> Reserved2;
  // WithinPagingHours compares these as text, so hours need their leading zero: "8:00" would sort
  // after "22:00". Both bounds are exclusive: with 08:00 to 22:00, paging opens at 08:01 and ends
  // after 21:59.
  PString<5> PagingStart[7];  // Sunday first
  // An end not above the start runs over midnight: with 22:00 to 06:00, both 23:00 and 05:00 are
  // inside. The pair is always that of the current weekday, so 05:00 on Monday is judged by
  // Monday's entry, not Sunday's.
  PString<5> PagingEnd[7];
  Reserved<133> Reserved679;
  PString<60> TextFilesDir;
  Reserved<122> Reserved873;
  PString<60> MessageBaseDir;
  PString<60> SystemPath;
  Reserved<257> Reserved1117;
  PString<35> ChatTitle;
  PString<60> LogFileName;
  Reserved<4> Reserved1471;
  std::uint8_t DirectVideo;
  std::uint8_t SnowCheck;
  Reserved<19> Reserved1477;
  std::uint8_t TextCommandsAllowed;
  Reserved<27> Reserved1497;
  std::uint8_t StatusLineForeground;
  std::uint8_t StatusLineBackground;
  Reserved<2> Reserved1526;
  std::uint8_t WantsChatForeground;
  std::uint8_t WantsChatBackground;
  Reserved<8> Reserved1530;
  // When 0, SetUserDoes returns before it opens a file; ClearUserDoes does not look at this.
  std::uint8_t MultiLine;
  Reserved<8> Reserved1539;
  std::uint8_t ShortLogFormat;
  Reserved<4> Reserved1548;
  PString<60> SysopMacros[10];
  Reserved<660> Reserved2162;
  PString<60> ExternalChatCommand;
  Reserved<144> Reserved2883;
  // When empty, UserDoesPath uses the board's SystemDir instead; otherwise it passes this through
  // WithBackslash before adding the file name.
  PString<60> SemaphoreDir;
  Reserved<3243> Reserved3088;
};

// MODEM.RA, 1159 bytes.
struct ModemConfig {
  Reserved<10> Reserved0;
  std::uint8_t BreakOnPurge;  // nonzero: send a break when output is purged
  Reserved<832> Reserved11;
  PString<15> ErrorFreeSuffix;
  Reserved<300> Reserved859;
};

// One record of LIMITS.RA, 80 bytes.
struct LimitsRecord {
  // ApplySecurity scans the whole file, so the records need no order: with levels 100, 10 and 50
  // in the file, a caller of level 60 gets the record of 50.
  U16Le Security;
  U16Le DailyMinutes;
  // The order must match kLimitRates in status_files.cpp: its ten rates use indexes 0 to 9, then
  // come 10 for other rates and 11 for local callers. A rate added there needs this array to grow
  // and Reserved28 to shrink by 2 bytes.
  U16Le DownloadKb[12];  // 300 ... 19200, any other rate, local
  Reserved<52> Reserved28;
};

// One record of LANGUAGE.RA, 466 bytes.
struct LanguageRecord {
  PString<20> LanguageName;
  Reserved<1> Reserved21;
  // PString<60> takes 61 bytes, so this runs from 22 to 82. Records have a fixed size, so the
  // third one in the file starts at 2 * 466 = 932.
  PString<60> LanguageFile;
  Reserved<61> Reserved83;
  PString<60> LanguageTextDir;
  Reserved<261> Reserved205;
};

#pragma pack(pop)

// The size alone would miss two swapped fields of equal width, such as UserName and Handle with 36
// bytes each; the offsets catch that. When a field's width is wrong, the first failing offset
// points to the stretch just before it.
static_assert(sizeof(ExitInfoRecord) == 2363);
static_assert(offsetof(ExitInfoRecord, BaudRate) == 0);
static_assert(offsetof(ExitInfoRecord, TotalSystemCalls) == 2);
static_assert(offsetof(ExitInfoRecord, LastCallerName) == 6);
static_assert(offsetof(ExitInfoRecord, UserName) == 241);
static_assert(offsetof(ExitInfoRecord, Location) == 277);
static_assert(offsetof(ExitInfoRecord, Address1) == 354);
static_assert(offsetof(ExitInfoRecord, Address2) == 405);
static_assert(offsetof(ExitInfoRecord, Address3) == 456);
static_assert(offsetof(ExitInfoRecord, Handle) == 507);
static_assert(offsetof(ExitInfoRecord, Comment) == 543);
static_assert(offsetof(ExitInfoRecord, DataPhone) == 628);
static_assert(offsetof(ExitInfoRecord, VoicePhone) == 644);
static_assert(offsetof(ExitInfoRecord, LastCallTime) == 660);
static_assert(offsetof(ExitInfoRecord, LastCallDate) == 666);
static_assert(offsetof(ExitInfoRecord, Attribute1) == 675);
static_assert(offsetof(ExitInfoRecord, Attribute2) == 676);
static_assert(offsetof(ExitInfoRecord, FlagsA) == 677);
// FlagsA at 677 and FlagsD at 680 leave exactly two bytes between them, for FlagsB and FlagsC in
// declaration order.
static_assert(offsetof(ExitInfoRecord, FlagsD) == 680);
static_assert(offsetof(ExitInfoRecord, NetmailCredit) == 681);
static_assert(offsetof(ExitInfoRecord, MessagesPosted) == 689);
static_assert(offsetof(ExitInfoRecord, SecurityLevel) == 691);
static_assert(offsetof(ExitInfoRecord, HighMessageRead) == 693);
static_assert(offsetof(ExitInfoRecord, TimesCalled) == 697);
static_assert(offsetof(ExitInfoRecord, UploadFiles) == 701);
static_assert(offsetof(ExitInfoRecord, DownloadFiles) == 705);
static_assert(offsetof(ExitInfoRecord, UploadKb) == 709);
static_assert(offsetof(ExitInfoRecord, DownloadKb) == 713);
static_assert(offsetof(ExitInfoRecord, MinutesUsedToday) == 721);
static_assert(offsetof(ExitInfoRecord, ScreenLength) == 723);
static_assert(offsetof(ExitInfoRecord, UserGroup) == 726);
static_assert(offsetof(ExitInfoRecord, FirstCallDate) == 1128);
static_assert(offsetof(ExitInfoRecord, BirthDate) == 1137);
static_assert(offsetof(ExitInfoRecord, SubscriptionDate) == 1146);
static_assert(offsetof(ExitInfoRecord, LanguageNumber) == 1156);
static_assert(offsetof(ExitInfoRecord, DateFormat) == 1157);
static_assert(offsetof(ExitInfoRecord, ForwardTo) == 1158);
static_assert(offsetof(ExitInfoRecord, MessageArea) == 1194);
static_assert(offsetof(ExitInfoRecord, FileArea) == 1196);
static_assert(offsetof(ExitInfoRecord, DefaultProtocol) == 1198);
static_assert(offsetof(ExitInfoRecord, FileGroup) == 1199);
static_assert(offsetof(ExitInfoRecord, Sex) == 1202);
static_assert(offsetof(ExitInfoRecord, MessageGroup) == 1207);
static_assert(offsetof(ExitInfoRecord, EventStatus) == 1257);
static_assert(offsetof(ExitInfoRecord, EventStartTime) == 1258);
static_assert(offsetof(ExitInfoRecord, EventErrorLevel) == 1264);
static_assert(offsetof(ExitInfoRecord, TimeLeftMinutes) == 1293);
static_assert(offsetof(ExitInfoRecord, UserRecordNumber) == 1299);
static_assert(offsetof(ExitInfoRecord, TimesPagedSysop) == 1303);
static_assert(offsetof(ExitInfoRecord, DownloadLimitKb) == 1305);
static_assert(offsetof(ExitInfoRecord, TimeOfCreation) == 1307);
static_assert(offsetof(ExitInfoRecord, WantsChat) == 1317);
static_assert(offsetof(ExitInfoRecord, ErrorFreeConnect) == 1971);
static_assert(offsetof(ExitInfoRecord, SysopNextFlag) == 1972);
static_assert(offsetof(ExitInfoRecord, EmsiSession) == 1973);
static_assert(offsetof(ExitInfoRecord, EmsiCapabilities) == 2056);
static_assert(offsetof(ExitInfoRecord, EmsiRequests) == 2097);
static_assert(offsetof(ExitInfoRecord, EmsiSoftware) == 2138);
static_assert(offsetof(ExitInfoRecord, PageReason) == 2182);
static_assert(offsetof(ExitInfoRecord, StatusLineMode) == 2263);
static_assert(offsetof(ExitInfoRecord, RipMode) == 2276);

// OnStatusText at 103 takes 11 bytes and the last run 100, which gives 214. A wrong size would
// misplace the entries after the first.
static_assert(sizeof(UserOnRecord) == 214);
static_assert(offsetof(UserOnRecord, OnName) == 0);
static_assert(offsetof(UserOnRecord, OnHandle) == 36);
static_assert(offsetof(UserOnRecord, OnLine) == 72);
static_assert(offsetof(UserOnRecord, OnCity) == 75);
static_assert(offsetof(UserOnRecord, OnStatus) == 101);
static_assert(offsetof(UserOnRecord, OnStatusText) == 103);

static_assert(sizeof(SystemConfig) == 6331);
static_assert(offsetof(SystemConfig, Version) == 0);
static_assert(offsetof(SystemConfig, PagingStart) == 595);
// Seven PString<5> of 6 bytes each take 42 bytes, so 595 + 42 = 637.
static_assert(offsetof(SystemConfig, PagingEnd) == 637);
static_assert(offsetof(SystemConfig, TextFilesDir) == 812);
static_assert(offsetof(SystemConfig, MessageBaseDir) == 995);
static_assert(offsetof(SystemConfig, SystemPath) == 1056);
static_assert(offsetof(SystemConfig, ChatTitle) == 1374);
static_assert(offsetof(SystemConfig, LogFileName) == 1410);
static_assert(offsetof(SystemConfig, DirectVideo) == 1475);
static_assert(offsetof(SystemConfig, SnowCheck) == 1476);
static_assert(offsetof(SystemConfig, TextCommandsAllowed) == 1496);
static_assert(offsetof(SystemConfig, StatusLineForeground) == 1524);
static_assert(offsetof(SystemConfig, StatusLineBackground) == 1525);
static_assert(offsetof(SystemConfig, WantsChatForeground) == 1528);
static_assert(offsetof(SystemConfig, WantsChatBackground) == 1529);
static_assert(offsetof(SystemConfig, MultiLine) == 1538);
static_assert(offsetof(SystemConfig, ShortLogFormat) == 1547);
static_assert(offsetof(SystemConfig, SysopMacros) == 1552);
// This also checks the macro array before it: 1552 + 10 * 61 = 2162, and 2162 + 660 = 2822.
static_assert(offsetof(SystemConfig, ExternalChatCommand) == 2822);
static_assert(offsetof(SystemConfig, SemaphoreDir) == 3027);

static_assert(sizeof(ModemConfig) == 1159);
static_assert(offsetof(ModemConfig, BreakOnPurge) == 10);
static_assert(offsetof(ModemConfig, ErrorFreeSuffix) == 843);

static_assert(sizeof(LimitsRecord) == 80);
static_assert(offsetof(LimitsRecord, DailyMinutes) == 2);
// Twelve 2-byte limits from here end at 28, and the 52 reserved bytes bring the record to 80.
static_assert(offsetof(LimitsRecord, DownloadKb) == 4);

static_assert(sizeof(LanguageRecord) == 466);
static_assert(offsetof(LanguageRecord, LanguageFile) == 22);
static_assert(offsetof(LanguageRecord, LanguageTextDir) == 144);

// Raw byte access to a record image, for whole-record reads and writes.
template <typename Record>
std::uint8_t* RecordBytes(Record& record) {
  // The pointer carries no length, so the caller must stop at sizeof record. ReadLimitsRecord does
  // so across short reads: after 50 of 80 bytes it asks for the other 30 at offset 50. Pass the
  // record itself: a const pointer variable would also compile and give the bytes of the pointer.
  return reinterpret_cast<std::uint8_t*>(&record);
}
template <typename Record>
const std::uint8_t* RecordBytes(const Record& record) {
  // For a const record both templates match and this more specialised one is chosen; the cast in
  // the other could not drop the const and would not compile.
  return reinterpret_cast<const std::uint8_t*>(&record);
}

}  // namespace nimb
