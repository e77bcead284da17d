// The sysop's status line: two rows at the bottom of the local screen with ten pages of the
// caller's details, written straight into the video buffer and never sent to the caller. Only
// the status line paints rows 24 and 25: the time fields it keeps current, and the prompts of
// the sysop's hotkeys it lends the rows to.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/short_str.h"
#include "support/video_buffer.h"
#include "terminal/terminal_state.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class Clock;
class ConsoleEmulator;
class DateTexts;
class LanguageTexts;
class StatusFiles;
struct DoorOptions;

class StatusLine final : public StatusLineControl {
 public:
  // What the pages show and where they are drawn.
  struct Parts {
    ConsoleEmulator& console;
    TerminalState& terminal;
    const BoardConfig& board;
    CallerRecord& caller;
    const LanguageTexts& language;
    const DateTexts& dates;
    StatusFiles& files;
    const DoorOptions& options;
    Clock& clock;
  };
  explicit StatusLine(const Parts& parts) : parts_(parts) {}

  // Shows page 1-9 (kNoStatusLine removes the status line); the page goes into the caller's
  // record too.
  void SetStatusLine(StatusPage page, StatusRedraw redraw = StatusRedraw::IfChanged) override;
  // The page shown now, drawn again.
  void Redraw() { SetStatusLine(parts_.terminal.StatusLineMode, StatusRedraw::Forced); }
  // The fields that change while a page is shown: the minutes left and the chat wish on page 1,
  // the clock on page 4 (at most once a minute). `ticks` is the clock's tick count now.
  void RefreshTimeFields(std::uint32_t ticks);
  // The ticks from `ticks` until RefreshTimeFields has a field to change that depends on the
  // clock alone (the clock on page 4); kNeverTicks when none does.
  std::uint32_t TicksUntilTimeFieldChanges(std::uint32_t ticks) const;
  static constexpr std::uint32_t kNeverTicks = 0xFFFFFFFF;
  // The caller's age in years from BirthDate, for the status pages.
  int CallerAge();

  // A hotkey's prompt on the two rows: BeginPrompt keeps what they show, PromptRow writes a row
  // (0 or 1) in the status colour, EndPrompt gives the rows back (the status line redrawn, or
  // with none shown, the rows as they were).
  void BeginPrompt();
  void PromptRow(int row, std::string_view text);
  void EndPrompt();
  std::uint8_t StatusColour() const;

  // A notice for the sysop alone (a hotkey that cannot act, say), on the two rows rather than
  // at the cursor, where it would cover what the caller's screen shows: it stays kNoticeMs and
  // then goes, the rows as they were (the status line drawn again, or with none shown, the
  // rows given back where the notice still shows). Up to two rows of text.
  void ShowNotice(std::string_view text);
  // Takes the notice away once its time is up; the door's beat asks.
  void EndNoticeWhenDue();
  // Milliseconds until a notice shown goes; kNoNotice when none shows.
  std::uint64_t MillisecondsUntilNoticeEnds() const;
  static constexpr std::uint64_t kNoNotice = ~std::uint64_t{0};

 private:
  // The texts of screen rows 24 and 25 for one page, each at most 80 characters.
  struct Rows {
    ShortStr top = ShortStr::WithCapacity(80);
    ShortStr bottom = ShortStr::WithCapacity(80);
  };

  Rows PageRows(StatusPage page);
  Rows CallerPage();
  Rows CallsPage();
  Rows TransfersPage();
  Rows SystemPage();
  Rows MessagesPage();
  Rows VersionPage();
  Rows EmsiPage();
  // Moves the window between rows 1-23 and 1-25, keeping the cursor off the status rows.
  void FitWindow(StatusPage page);
  // The two rows' cells now, and back into the buffer.
  std::array<Cell, 2 * kScreenColumns> StatusRowCells() const;
  void EndNotice();

  Parts parts_;
  // What the time fields show now.
  std::uint16_t timeShown_ = 0;
  bool chatShown_ = false;
  std::uint32_t clockShownAt_ = 0;
  std::array<Cell, 2 * kScreenColumns> rowsBeforePrompt_{};
  // The notice shown, when it goes (Clock::Milliseconds), the rows before it and with it.
  bool noticeShown_ = false;
  std::uint64_t noticeEndsAt_ = 0;
  std::array<Cell, 2 * kScreenColumns> rowsBeforeNotice_{};
  std::array<Cell, 2 * kScreenColumns> rowsOfNotice_{};
};

}  // namespace nimb
