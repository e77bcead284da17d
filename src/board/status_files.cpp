#include "board/status_files.h"

#include <array>
#include <cstddef>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/sysop_notes.h"
#include "platform/clock.h"
#include "platform/file_problem.h"
#include "platform/os.h"
#include "platform/text_reader.h"
#include "support/dates.h"
#include "support/failures.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::size_t kUserDoesLength = 70;

constexpr std::uint8_t kPageWithinHours = 1;
constexpr std::uint8_t kPageOff = 2;
constexpr std::uint8_t kPageAnyHour = 3;

// The connection rates with a download limit of their own, in the order of the record's
// fields; any other rate takes the field behind them, a local caller the last one.
constexpr std::array<std::uint16_t, 10> kLimitRates = {300,  1200,  2400,  4800,  7200,
                                                       9600, 12000, 14400, 16800, 19200};
constexpr std::size_t kOtherRateField = kLimitRates.size();
constexpr std::size_t kLocalCallerField = kLimitRates.size() + 1;

std::size_t DownloadField(std::uint16_t baudRate) {
  if (baudRate == 0) return kLocalCallerField;
  for (std::size_t i = 0; i < kLimitRates.size(); ++i) {
    if (kLimitRates[i] == baudRate) return i;
  }
  return kOtherRateField;
}

}  // namespace

ShortStr StatusFiles::UserDoesPath() const {
  const ShortStr semaphore = board_.Config.SemaphoreDir.get();
  const ShortStr dir = semaphore.empty() ? board_.SystemDir : WithBackslash(semaphore.view());
  return dir + "UserDoes." + NumToText(caller_.NodeNumber);
}

ShortStr StatusFiles::PageStatusPath() const {
  return board_.SystemDir + "PageStat.RA";
}

void StatusFiles::SetUserDoes(std::string_view text) {
  if (board_.Config.MultiLine == 0) return;
  // Other nodes only read this file; whatever goes wrong here is no concern of the caller's.
  OpenResult opened = os_.Open(UserDoesPath().view(), FileAccess::Write, ShareMode::DenyWrite,
                               Disposition::CreateTruncate);
  if (!opened) return;
  std::string line(text.substr(0, kUserDoesLength));
  line += "\r\n";
  static_cast<void>(opened.file->Write(line.data(), line.size()));
}

void StatusFiles::ClearUserDoes() {
  static_cast<void>(os_.Delete(UserDoesPath().view()));
}

std::uint8_t StatusFiles::PageStatus() {
  const ShortStr path = PageStatusPath();
  // Taken before the file is read: a change made meanwhile shows at the next look.
  const std::optional<FileStamp> stamp = os_.StampOf(path.view());
  if (stamp && stamp->settled && pageStatusStamp_ && stamp->SameState(*pageStatusStamp_)) {
    return pageStatus_;
  }
  pageStatusStamp_.reset();
  OpenResult opened =
      os_.Open(path.view(), FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) return kPageWithinHours;
  TextReader reader(*opened.file);
  const ShortStr line = reader.ReadLine();
  if (reader.Failed()) FailOnFile(os_, path.view(), kDosReadError);
  opened.file.reset();
  notes_.ExplainBound(PageStatusPath().view(), reader.Bounded());
  // Taken as a byte, as the board stores it; a line that is no number reads as 0.
  const auto status = static_cast<std::uint8_t>(TextToNum(line.view()));
  pageStatus_ = status == kPageOff || status == kPageAnyHour ? status : kPageWithinHours;
  pageStatusStamp_ = stamp;
  return pageStatus_;
}

void StatusFiles::WritePageStatus(std::uint8_t status) {
  pageStatusStamp_.reset();
  OpenResult opened = os_.Open(PageStatusPath().view(), FileAccess::Write, ShareMode::DenyWrite,
                               Disposition::CreateTruncate);
  if (!opened) FailOnFile(os_, PageStatusPath().view(), opened);
  const ShortStr line = NumToText(status) + "\r\n";
  if (!opened.file->Write(line.data(), line.size())) {
    FailOnFile(os_, PageStatusPath().view(), kDosWriteError);
  }
}

bool StatusFiles::WithinPagingHours() {
  const DateTime now = clock_.Now();
  const auto day = static_cast<std::size_t>(((now.weekday % 7) + 7) % 7);
  if (board_.PagingAllDay[day]) return true;
  // HH:MM texts compare as the times they stand for.
  const std::string_view start = board_.Config.PagingStart[day].view();
  const std::string_view end = board_.Config.PagingEnd[day].view();
  const ShortStr time = TimeText(now, false, false);
  const std::string_view current = time.view();
  if (start < end) return current > start && current < end;
  return current > start || current < end;
}

bool StatusFiles::SysopAvailable() {
  switch (PageStatus()) {
    case kPageOff:
      return false;
    case kPageAnyHour:
      return true;
    default:
      return WithinPagingHours();
  }
}

bool StatusFiles::ReadLimitsRecord(File& file, std::string_view path, LimitsRecord& record) {
  std::uint8_t* bytes = RecordBytes(record);
  std::size_t have = 0;
  while (have < sizeof record) {
    const long got = file.Read(bytes + have, sizeof record - have);
    if (got < 0) FailOnFile(os_, path, kDosReadError);
    if (got == 0) return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

void StatusFiles::ApplySecurity(std::uint16_t level) {
  Os& os = os_;
  ExitInfoRecord& record = caller_.Record;
  ShortStr path = board_.StartDir + "LIMITS.RA";
  OpenResult opened =
      os.Open(path.view(), FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) {
    path = board_.SystemDir + "LIMITS.RA";
    opened =
        os.Open(path.view(), FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  }
  if (opened) {
    // The record with the highest security not above the level; the first of equal ones. A
    // record of security 0 never qualifies, so with none the caller gets the zeros.
    LimitsRecord best{};
    LimitsRecord next{};
    std::uint64_t read = 0;
    while (ReadLimitsRecord(*opened.file, path.view(), next)) {
      if (next.Security > best.Security && next.Security <= level) best = next;
      read += sizeof next;
      if (read >= kTextFileBound) {
        notes_.ExplainBound(path.view(), ReadBound::kFileSize);
        break;
      }
    }
    opened.file.reset();
    const int daily = best.DailyMinutes;
    const int used = record.MinutesUsedToday;
    record.TimeLeftMinutes = daily > used ? static_cast<std::uint16_t>(daily - used) : 1;
    record.DownloadLimitKb = best.DownloadKb[DownloadField(record.BaudRate)];
  }
  record.SecurityLevel = level;
}

}  // namespace nimb
