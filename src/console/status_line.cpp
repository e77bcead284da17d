/*
 * Draws the bottom two screen rows for the sysop: a status page, a timed notice or a prompt.
 * SetStatusLine builds a page from the caller's record and the configuration, writes it and fits
 * the output window to it; RefreshTimeFields later rewrites just the changing fields, at columns
 * that must match the page builders. Notices and prompts borrow the rows: each first copies the
 * cells, and at its end the page is redrawn or, with no status line, the copy is used to restore
 * them. BeginPrompt must precede PromptRow and EndPrompt, and EndNoticeWhenDue has to be polled.
 */
#include "console/status_line.h"

#include <algorithm>
#include <string_view>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/date_texts.h"
#include "board/door_options.h"
#include "board/language_texts.h"
#include "board/status_files.h"
#include "platform/clock.h"
#include "support/text.h"
#include "terminal/console_emulator.h"

namespace nimb {

namespace {

constexpr std::uint8_t kRowWidth = 80;
constexpr std::uint8_t kFirstStatusRow = 23;  // 0-based: screen rows 24 and 25
constexpr std::uint8_t kLastOutputRow = 23;   // 1-based: the window while the line is shown
// Fits between its neighbours on page 1's lower row: [AVT] ends at column 54, this 12-character
// mark fills 56 to 67, and [F9]=Help starts at 69.
constexpr std::uint8_t kWantsChatColumn = 56;
// Follows from CallerPage: "Security: " takes 10 columns, the padded level 5 and " Time: " 7, so
// the minutes start at 10 + 5 + 7 = 22. A change to that row must be made here too.
constexpr std::uint8_t kTimeLeftColumn = 22;
// The width SystemPage pads its top row to before the time. The two must stay equal, or a refresh
// would write the new time beside the old one.
constexpr std::uint8_t kClockColumn = 67;
constexpr std::uint32_t kClockRefreshTicks = 1092;
constexpr std::uint8_t kBlankAttr = 0x07;
constexpr std::uint8_t kBlink = 0x80;
constexpr std::uint8_t kNamedMonthDate = 4;

constexpr std::string_view kDoorTitle =
    "zombrel " ZOMBREL_VERSION " - the sysop pager for RemoteAccess 2.x";
constexpr std::string_view kFrameworkTitle = "built on the nimb door framework " NIMB_VERSION;
constexpr std::string_view kNoEmsiHeading = "EMSI information: no EMSI session with this caller";
constexpr std::string_view kEmsiSoftwareLabel = "EMSI software: ";
constexpr std::string_view kEmsiVersionLabel = "EMSI version : ";

// Callers compute widths by subtraction, which can go below zero. A width of -21 becomes 0 here;
// the bare cast would make it 235.
ShortStr Pad(std::string_view s, int width) {
  return PadRightSpaces(s, static_cast<std::uint8_t>(std::clamp(width, 0, 255)));
}

ShortStr First(std::string_view s, std::size_t n) {
  return ShortStr(s.substr(0, std::min(n, s.size())));
}

ShortStr Number(std::int64_t n) {
  return NumToText(static_cast<std::int32_t>(n));
}

// Half the text goes left of column 40: 20 characters get 30 spaces and fill columns 30 to 49. The
// text must not exceed 81 characters, as the unsigned subtraction would wrap.
ShortStr Centred(std::string_view text) {
  return RepeatChar(' ', static_cast<std::uint8_t>(40 - text.size() / 2)) + text;
}

// Packs a text attribute: foreground 15 on background 1 gives 15 + 16 = 31 (0x1F). A background of
// 8 or more reaches the bit that kBlink sets.
std::uint8_t Colour(std::uint8_t foreground, std::uint8_t background) {
  return static_cast<std::uint8_t>(foreground + 16 * background);
}

}  // namespace

void StatusLine::SetStatusLine(StatusPage page, StatusRedraw redraw) {
  TerminalState& terminal = parts_.terminal;
  if (redraw == StatusRedraw::IfChanged && page == terminal.StatusLineMode) return;
  // Page 0 and numbers past kNoStatusLine change nothing; kNoStatusLine itself goes on and turns
  // the line off.
  if (page == 0 || page > kNoStatusLine) return;

  const Rows rows = PageRows(page);
  ConsoleEmulator& console = parts_.console;
  const SystemConfig& config = parts_.board.Config;
  const std::uint8_t saved = console.TextAttr;
  console.TextAttr = page == kNoStatusLine ? kBlankAttr : StatusColour();
  // With no line before and none now, the rows hold the caller's output and must not be blanked.
  // This reads the old mode, so the mode may be stored only afterwards.
  if (page != kNoStatusLine || terminal.StatusLineMode != kNoStatusLine) {
    console.WriteAt(0, kFirstStatusRow, PadRightSpaces(rows.top.view(), kRowWidth).view());
    console.WriteAt(0, kFirstStatusRow + 1, PadRightSpaces(rows.bottom.view(), kRowWidth).view());
  }
  // Comes after the rows are written, since their padding would wipe the mark out.
  if (page == 1 && parts_.caller.Record.WantsChat != 0) {
    console.TextAttr = static_cast<std::uint8_t>(
        Colour(config.WantsChatForeground, config.WantsChatBackground) | kBlink);
    console.WriteAt(kWantsChatColumn, kFirstStatusRow + 1, "[WANTS CHAT]");
  }
  console.TextAttr = saved;
  FitWindow(page);
  // The mode is kept both in the terminal state and in the caller's record; set the two together.
  terminal.StatusLineMode = page;
  parts_.caller.Record.StatusLineMode = page;
}

void StatusLine::RefreshTimeFields(std::uint32_t ticks) {
  const StatusPage page = parts_.terminal.StatusLineMode;
  if (page != 1 && page != 4) return;
  ConsoleEmulator& console = parts_.console;
  const std::uint8_t saved = console.TextAttr;
  const ExitInfoRecord& record = parts_.caller.Record;
  if (page == 1) {
    const bool wantsChat = record.WantsChat != 0;
    // Nothing is written while both the minutes and the chat wish are as last drawn here.
    if (record.TimeLeftMinutes == timeShown_ && wantsChat == chatShown_) return;
    console.TextAttr = StatusColour();
    // Padding to 10 columns wipes what a longer number left: "99 mins " over "100 mins " is one
    // character shorter. The field covers columns 22 to 31 and stays clear of [SN] at 38.
    console.WriteAt(
        kTimeLeftColumn, kFirstStatusRow + 1,
        PadRightSpaces((NumToText(record.TimeLeftMinutes) + " mins ").view(), 10).view());
    if (wantsChat) {
      const SystemConfig& config = parts_.board.Config;
      console.TextAttr = static_cast<std::uint8_t>(
          Colour(config.WantsChatForeground, config.WantsChatBackground) | kBlink);
      console.WriteAt(kWantsChatColumn, kFirstStatusRow + 1, "[WANTS CHAT]");
    }
    timeShown_ = record.TimeLeftMinutes;
    chatShown_ = wantsChat;
  } else {
    // Drawn at tick 5000, the time stays through 6092 and is redrawn at 6093. A tick count below
    // the stored one means the counter went back, and the time is redrawn at once.
    if (ticks >= clockShownAt_ && ticks <= clockShownAt_ + kClockRefreshTicks) return;
    clockShownAt_ = ticks;
    console.TextAttr = StatusColour();
    console.WriteAt(kClockColumn, kFirstStatusRow,
                    ("[Time:" + parts_.dates.TimeText(false) + "]").view());
  }
  console.TextAttr = saved;
}

// Mirrors the test in RefreshTimeFields, so a wait of this length ends just when a redraw is due:
// with the time drawn at 5000, the answer is 1093 at 5000, 1 at 6092 and 0 at 6093. Change both
// together.
std::uint32_t StatusLine::TicksUntilTimeFieldChanges(std::uint32_t ticks) const {
  // Page 1's fields change with a minute charged or the chat wish, not with the clock.
  if (parts_.terminal.StatusLineMode != 4) return kNeverTicks;
  if (ticks < clockShownAt_ || ticks > clockShownAt_ + kClockRefreshTicks) return 0;
  return clockShownAt_ + kClockRefreshTicks + 1 - ticks;
}

std::uint8_t StatusLine::StatusColour() const {
  const SystemConfig& config = parts_.board.Config;
  return Colour(config.StatusLineForeground, config.StatusLineBackground);
}

// The upper row comes first and the lower one starts at index kScreenColumns; EndNotice and
// EndPrompt unpack the cells by the same layout.
std::array<Cell, 2 * kScreenColumns> StatusLine::StatusRowCells() const {
  std::array<Cell, 2 * kScreenColumns> cells{};
  const VideoBuffer& video = parts_.console.Video();
  for (int column = 0; column < kScreenColumns; ++column) {
    cells[static_cast<std::size_t>(column)] = video.At(column, kFirstStatusRow);
    cells[static_cast<std::size_t>(kScreenColumns + column)] =
        video.At(column, kFirstStatusRow + 1);
  }
  return cells;
}

void StatusLine::BeginPrompt() {
  // A prompt keeps the rows as they are without a notice.
  if (noticeShown_) EndNotice();
  // Has to be taken before the first PromptRow, or EndPrompt would put the prompt's own text back.
  rowsBeforePrompt_ = StatusRowCells();
}

// `row` is 0 or 1: the copy BeginPrompt took covers no other rows.
void StatusLine::PromptRow(int row, std::string_view text) {
  ConsoleEmulator& console = parts_.console;
  const std::uint8_t saved = console.TextAttr;
  console.TextAttr = StatusColour();
  console.WriteAt(0, static_cast<std::uint8_t>(kFirstStatusRow + row),
                  PadRightSpaces(text, kRowWidth).view());
  console.TextAttr = saved;
}

void StatusLine::ShowNotice(std::string_view text) {
  // A notice that replaces another keeps the first copy; a new one would hold the old notice and
  // bring it back at the end.
  if (!noticeShown_) rowsBeforeNotice_ = StatusRowCells();
  ConsoleEmulator& console = parts_.console;
  const std::uint8_t saved = console.TextAttr;
  console.TextAttr = StatusColour();
  // The text is split at column 80 without regard to words: 100 characters give 80 above and 20
  // below, and what is past 160 is dropped.
  const std::string_view second = text.size() > kRowWidth ? text.substr(kRowWidth) : "";
  console.WriteAt(0, kFirstStatusRow,
                  PadRightSpaces(First(text, kRowWidth).view(), kRowWidth).view());
  console.WriteAt(0, kFirstStatusRow + 1,
                  PadRightSpaces(First(second, kRowWidth).view(), kRowWidth).view());
  console.TextAttr = saved;
  // Read back from the screen after drawing, so EndNotice can tell the notice's cells from those
  // written since.
  rowsOfNotice_ = StatusRowCells();
  noticeShown_ = true;
  noticeEndsAt_ = parts_.clock.Milliseconds() + kNoticeMs;
}

void StatusLine::EndNoticeWhenDue() {
  if (noticeShown_ && parts_.clock.Milliseconds() >= noticeEndsAt_) EndNotice();
}

std::uint64_t StatusLine::MillisecondsUntilNoticeEnds() const {
  if (!noticeShown_) return kNoNotice;
  const std::uint64_t now = parts_.clock.Milliseconds();
  // The comparison comes first because the times are unsigned: a notice already due would
  // otherwise give a huge wait.
  return now >= noticeEndsAt_ ? 0 : noticeEndsAt_ - now;
}

void StatusLine::EndNotice() {
  noticeShown_ = false;
  if (parts_.terminal.StatusLineMode != kNoStatusLine) {
    Redraw();
    return;
  }
  // The rows are the caller's output: what was drawn there meanwhile stays.
  VideoBuffer& video = parts_.console.Video();
  for (int i = 0; i < 2 * kScreenColumns; ++i) {
    const int column = i % kScreenColumns;
    const int row = kFirstStatusRow + i / kScreenColumns;
    // Cell by cell, a place that still shows the notice gets its earlier content back, and one
    // that has changed is left alone.
    if (video.At(column, row) == rowsOfNotice_[static_cast<std::size_t>(i)]) {
      video.At(column, row) = rowsBeforeNotice_[static_cast<std::size_t>(i)];
    }
  }
  video.Touch();
}

void StatusLine::EndPrompt() {
  if (parts_.terminal.StatusLineMode != kNoStatusLine) {
    Redraw();
    return;
  }
  // No status line to draw: the rows belong to the caller's output again.
  VideoBuffer& video = parts_.console.Video();
  // Unlike EndNotice, this restores every cell without comparing, so anything drawn on the rows
  // since BeginPrompt is replaced.
  for (int column = 0; column < kScreenColumns; ++column) {
    video.At(column, kFirstStatusRow) = rowsBeforePrompt_[static_cast<std::size_t>(column)];
    video.At(column, kFirstStatusRow + 1) =
        rowsBeforePrompt_[static_cast<std::size_t>(kScreenColumns + column)];
  }
  video.Touch();
}

void StatusLine::FitWindow(StatusPage page) {
  ConsoleEmulator& console = parts_.console;
  // The buffer counts from 0 and GotoXY from 1. The position is read before the window changes and
  // set again after it.
  const int column = console.Video().CursorColumn() + 1;
  int row = console.Video().CursorRow() + 1;
  if (page == kNoStatusLine) {
    console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  } else {
    // A cursor on the status rows moves up into the window: row 25 becomes 23.
    row = std::min<int>(row, kLastOutputRow);
    console.SetWindow(1, 1, kScreenColumns, kLastOutputRow);
  }
  console.GotoXY(column, row);
}

StatusLine::Rows StatusLine::PageRows(StatusPage page) {
  switch (page) {
    case 1:
      return CallerPage();
    case 2:
      return CallsPage();
    case 3:
      return TransfersPage();
    case 4:
      return SystemPage();
    case 5:
      return MessagesPage();
    case 6:
      return VersionPage();
    case 7:
      return EmsiPage();
    case 8: {
      Rows rows;
      rows.top = "   ";
      rows.bottom = "   ";
      return rows;
    }
    case 9: {
      Rows rows;
      rows.top = parts_.options.StatusHelpLine1;
      rows.bottom = parts_.options.StatusHelpLine2;
      return rows;
    }
    // Other numbers give empty texts, which SetStatusLine pads to blank rows when it turns the
    // line off.
    default:
      return Rows{};
  }
}

StatusLine::Rows StatusLine::CallerPage() {
  const ExitInfoRecord& record = parts_.caller.Record;
  Rows rows;
  ShortStr& t = rows.top;
  // A caller without a location (DOOR32.SYS names none) is not "of" anywhere.
  t = record.UserName.get();
  if (!record.Location.empty()) t += " of " + record.Location.view();
  t += " at " + NumToText(record.BaudRate);
  if (record.ErrorFreeConnect != 0) {
    const std::string_view suffix = parts_.board.Modem.ErrorFreeSuffix.view();
    // The slash is added unless the suffix brings its own: "ARQ" and "/ARQ" both read "/ARQ" after
    // the speed.
    if (suffix.empty() || suffix.front() != '/') t += "/";
    t += suffix;
  }
  t += " bps";
  // The cut to 50 makes room for [EMSI] at columns 51 to 56, which the cut to 57 below then leaves
  // whole.
  if (record.EmsiSession != 0) t = Pad(First(t, 50), 51) + "[EMSI]";
  t = Pad(First(t, 57), 58) + (parts_.files.SysopAvailable() ? "[PAGE ON]" : "[PAGE OFF]");
  t = Pad(t, 69) + "[Line:" + PadLeftSpaces(NumToText(parts_.caller.NodeNumber).view(), 2) + "]";

  ShortStr& u = rows.bottom;
  u = ShortStr("Security: ") + Pad(NumToText(record.SecurityLevel), 5) +
      " Time: " + NumToText(record.TimeLeftMinutes) + " mins ";
  if (record.SysopNextFlag != 0) u = Pad(u, 38) + "[SN]";
  // RIP takes the place of both the ANSI and the AVT mark.
  if (record.RipMode != 0) {
    u = Pad(u, 43) + "[RIP]";
  } else {
    if (parts_.caller.AnsiEnabled) u = Pad(u, 43) + "[ANSI]";
    if (parts_.caller.AvatarEnabled) u = Pad(u, 50) + "[AVT]";
  }
  u = Pad(u, 69) + "[F9]=Help";
  return rows;
}

StatusLine::Rows StatusLine::CallsPage() {
  const ExitInfoRecord& record = parts_.caller.Record;
  Rows rows;
  ShortStr& t = rows.top;
  // The block is at least 22 and at most 29 columns wide. After the 8-character label, a number of
  // up to 14 characters leaves "Last Call" at column 22; a longer one may push it right.
  t = First(Pad(ShortStr("Voice#: ") + record.VoicePhone.view(), 22), 29);
  t += ShortStr("Last Call    : ") + record.LastCallTime.view() + " on " +
       parts_.dates.FormatDate(record.LastCallDate.view(), kNamedMonthDate);
  t += ShortStr("  First Call : ") +
       parts_.dates.FormatDate(record.FirstCallDate.view(), kNamedMonthDate);

  ShortStr& u = rows.bottom;
  u = First(Pad(ShortStr("Data #: ") + record.DataPhone.view(), 22), 29);
  u += ShortStr("Times Called : ") + Number(record.TimesCalled);
  u = Pad(u, 47) + "Age : " + Number(CallerAge());
  u = Pad(u, 58) +
      "Birthdate : " + parts_.dates.FormatDate(record.BirthDate.view(), kNamedMonthDate);
  return rows;
}

StatusLine::Rows StatusLine::TransfersPage() {
  const ExitInfoRecord& record = parts_.caller.Record;
  Rows rows;
  rows.top = Pad(ShortStr("UpLoads: ") + Number(record.UploadKb) + "k, " +
                     Number(record.UploadFiles) + " files",
                 32);
  rows.top += ShortStr("Downloads: ") + Number(record.DownloadKb) + "k, " +
              Number(record.DownloadFiles) + " files";
  rows.bottom = ShortStr("Flags: (A):") + FlagsText(record.FlagsA) +
                "  (B):" + FlagsText(record.FlagsB) + "  (C):" + FlagsText(record.FlagsC) +
                "  (D):" + FlagsText(record.FlagsD);
  return rows;
}

StatusLine::Rows StatusLine::SystemPage() {
  const ExitInfoRecord& record = parts_.caller.Record;
  Rows rows;
  ShortStr& t = rows.top;
  t = ShortStr("Last Caller: ") + record.LastCallerName.view() +
      "    Total System Calls : " + Number(record.TotalSystemCalls);
  t = Pad(t, 67) + "[Time:" + parts_.dates.TimeText(false) + "]";

  ShortStr& u = rows.bottom;
  if (record.EventStatus == 1) {
    u = ShortStr("Next Event: ") + record.EventStartTime.view() + ", " +
        "errlvl: " + Number(record.EventErrorLevel);
  } else {
    u = "Next Event: none, errlvl: 0";
  }
  // Trimmed first, so that a comment of spaces alone adds no empty ", Com: ".
  const ShortStr comment = Trim(record.Comment.view());
  if (!comment.empty()) u += ShortStr(", Com: ") + comment;
  return rows;
}

StatusLine::Rows StatusLine::MessagesPage() {
  const ExitInfoRecord& record = parts_.caller.Record;
  const ShortStr language = parts_.language.LanguageName();
  Rows rows;
  ShortStr& t = rows.top;
  t = Pad(ShortStr("Msgs posted    : ") + Number(record.MessagesPosted), 29) +
      "Highread : " + Number(record.HighMessageRead);
  // Right-aligned to end before column 65: a 7-letter name is preceded by padding to 58. Two
  // blanks then part it from "Group" at 67.
  t = Pad(t, 65 - static_cast<int>(language.size())) + language;
  t = Pad(t, 67) + "Group : " + Number(record.UserGroup);
  rows.bottom = Pad(ShortStr("Netmail credit : ") + Number(record.NetmailCredit), 29) +
                "Handle   : " + record.Handle.view();
  return rows;
}

StatusLine::Rows StatusLine::VersionPage() {
  Rows rows;
  rows.top = Centred(kDoorTitle);
  rows.bottom = Centred(kFrameworkTitle);
  return rows;
}

StatusLine::Rows StatusLine::EmsiPage() {
  const ExitInfoRecord& record = parts_.caller.Record;
  Rows rows;
  if (record.EmsiSession == 0) {
    rows.top = kNoEmsiHeading;
    return rows;
  }
  const std::string_view software = record.EmsiSoftware.view();
  rows.top = ShortStr(kEmsiSoftwareLabel) + software;
  ShortStr moved;
  // Tests the software's name alone, because the label holds spaces too: for a one-word name,
  // rfind would find the label's last space and move the whole name down.
  if (software.find(' ') != std::string_view::npos) {
    // The last word (the version, as mailers send it) goes down a row; the space stays.
    const std::size_t space = rows.top.view().rfind(' ');
    // Must be copied before the cut. "EMSI software: Mailer 2.0" has its last space at 21, so
    // "2.0" moves down.
    moved = rows.top.view().substr(space + 1);
    rows.top.cut(space + 1);
  }
  const std::string_view requests = record.EmsiRequests.view();
  rows.bottom = ShortStr(kEmsiVersionLabel) + moved;
  // The requests end at column 78: 10 characters start at column 69.
  rows.bottom = Pad(rows.bottom, 79 - static_cast<int>(requests.size())) + requests;
  return rows;
}

// Reads month, day and two-digit year at positions 1, 4 and 7, counted from 1, as in 03-15-80. A
// part past the end of the text counts as 0, so an empty date gives age 0.
int StatusLine::CallerAge() {
  const std::string_view birth = parts_.caller.Record.BirthDate.view();
  const auto piece = [&](std::size_t first) {
    return first > birth.size() ? 0 : TextToNum(birth.substr(first - 1, 2));
  };
  const int month = piece(1);
  const int day = piece(4);
  const int year = piece(7);
  const DateTime today = parts_.clock.Now();
  const int currentYear = ((today.year % 100) + 100) % 100;
  if (year < 0 || year >= currentYear || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  const int years = currentYear - year;
  // The year counts once the birthday is reached: for 03-15-80 in 1995 the age is 14 on March 14
  // and 15 from March 15.
  if (month < today.month || (month == today.month && today.day >= day)) return years;
  return years - 1;
}

}  // namespace nimb
