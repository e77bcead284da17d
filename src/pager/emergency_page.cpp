#include "pager/emergency_page.h"

#include <algorithm>

#include "chat/chat.h"
#include "door/door.h"
#include "pager/page_animation.h"
#include "pager/page_hook.h"
#include "pager/paged_chat.h"
#include "pager/pager_screens.h"
#include "pager/pager_state.h"
#include "pager/sign_off.h"
#include "support/scan_codes.h"
#include "support/text.h"

namespace zombrel {

using namespace nimb;

namespace {

// The bar must fill exactly one 80-column row.
static_assert(kEmergencyBar.size() == 80);

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
// The scan codes of Left and Right, which ReadKey gives after the 0 of the arrow keys; the
// capital letters K and M have the same codes and so act like the arrows.
constexpr std::uint8_t kLeftCode = kScanLeft;
constexpr std::uint8_t kRightCode = kScanRight;
static_assert(kLeftCode == 'K' && kRightCode == 'M');
// Blanks over the first choice before the password screen.
constexpr std::uint8_t kChoiceBlanks = 45;
constexpr std::uint16_t kIncorrectMs = 500;
constexpr std::string_view kIncorrect = "INCORRECT";

// Clamps instead of wrapping: column 300 becomes 255, where a plain cast would give 44.
std::uint8_t Column(int column) {
  return static_cast<std::uint8_t>(std::clamp(column, 0, 255));
}

}  // namespace

// Leaves its colours set, so the callers put the background back to 0 once both choices are drawn.
void EmergencyPage::DrawChoice(std::int16_t column, std::int16_t row, std::string_view text,
                               bool selected) {
  const PagerConfig& config = parts_.state.Config;
  ScreenControl& screen = parts_.door.Screen;
  screen.MoveCursor(Low8(column), Low8(row));
  screen.SetBackground(Low8(selected ? config.SelectedBg : config.UnselectedBg));
  screen.SetForeground(Low8(selected ? config.SelectedFg : config.UnselectedFg));
  parts_.door.Out.Write(text);
}

// The unselected choice is drawn last, so the question written next takes the unselected
// foreground. This method and HighlightNo are what settle choice_ at 1 or 2.
void EmergencyPage::HighlightYes() {
  const PagerConfig& config = parts_.state.Config;
  DrawChoice(config.YesColumn, config.YesRow, config.YesText.view(), true);
  DrawChoice(config.NoColumn, config.NoRow, config.NoText.view(), false);
  parts_.door.Screen.SetBackground(0);
  choice_ = 1;
}

void EmergencyPage::HighlightNo() {
  const PagerConfig& config = parts_.state.Config;
  DrawChoice(config.NoColumn, config.NoRow, config.NoText.view(), true);
  DrawChoice(config.YesColumn, config.YesRow, config.YesText.view(), false);
  parts_.door.Screen.SetBackground(0);
  choice_ = 2;
}

// choice_ may step outside 1 and 2 for a moment, and the highlight method called next corrects it.
// From 1, Left gives 0 and so No, which sets 2; from 2, Right gives 3 and so Yes, which sets 1.
// Other keys change nothing.
void EmergencyPage::MoveChoice(std::uint8_t key) {
  // With two choices either way leads to the other one.
  if (key == kLeftCode) {
    --choice_;
    if (choice_ == 1) {
      HighlightYes();
    } else {
      HighlightNo();
    }
  } else if (key == kRightCode) {
    ++choice_;
    if (choice_ == 3) {
      HighlightYes();
    } else {
      HighlightNo();
    }
  }
}

void EmergencyPage::EmergencyOffer() {
  const PagerConfig& config = parts_.state.Config;
  HighlightYes();
  parts_.door.Screen.MoveCursor(Low8(config.QuestionColumn), Low8(config.QuestionRow));
  parts_.door.Out.Write(config.QuestionText.view());
  // Enter also goes through MoveChoice, which ignores it, as it does the 0 that comes before an
  // arrow's scan code.
  for (std::uint8_t key = 0; key != kEnter;) {
    key = parts_.door.Keys.ReadKey();
    MoveChoice(key);
  }
  if (choice_ == 2) {
    parts_.files.WritePagerLog("uSER dECIDED nOT tO eMERGENCY pAGE");
    parts_.signOff.SignOff();
  }
  parts_.state.PageMode = 'V';
  // The caller asks for the emergency page: the sysop elsewhere hears of it before the
  // password is checked.
  parts_.hook.PageStarts(PageKind::Emergency);
  EnterPassword();
  CheckPassword();
}

void EmergencyPage::WriteChar(char c) {
  parts_.door.Out.Write(std::string_view(&c, 1));
}

// Keeps index - 1 equal to cursor - first, so the screen position and the place in entered_ move
// together. The cursor is an int, and only the column sent to the screen is clamped, so the
// counting stays right past column 255.
void EmergencyPage::EnterPassword() {
  const PagerConfig& config = parts_.state.Config;
  ScreenControl& screen = parts_.door.Screen;
  const int first = Low8(config.ReasonColumn);
  const std::uint8_t row = Low8(config.ReasonRow);
  const int length = parts_.state.FieldLength();
  int cursor = first;
  int index = 1;
  ForgetPassword();
  screen.MoveCursor(Low8(config.YesColumn), Low8(config.YesRow));
  screen.RepeatOut(' ', kChoiceBlanks);
  ShowPagerScreen(parts_.door, kPasswordScreen);
  screen.SetForeground(Low8(config.PasswordColour));
  screen.MoveCursor(Column(cursor), row);
  screen.RepeatOut(config.PasswordFillChar, static_cast<std::uint8_t>(length));
  for (;;) {
    screen.MoveCursor(Column(cursor), row);
    const std::uint8_t key = parts_.door.Keys.ReadKey();
    if (key == kEnter) return;
    if (key == kBackspace) {
      // At the first position both stay put and that position is erased. The 0 makes an erased
      // position compare as untyped.
      cursor = std::max(cursor - 1, first);
      index = std::max(index - 1, 1);
      entered_[static_cast<std::size_t>(index - 1)] = 0;
      screen.MoveCursor(Column(cursor), row);
      WriteChar(config.PasswordFillChar);
      continue;
    }
    // Past the end of the field the last position is typed over. Every other code counts,
    // control codes and both halves of an extended key included.
    if (cursor + 1 > first + length) {
      // With first 10 and length 5, five keys leave cursor 15 and index 6. A sixth steps back to
      // 14 and 5, so it replaces entered_[4] and its mask.
      --cursor;
      --index;
    }
    // The key is stored as typed; PasswordMatches ignores case when it compares.
    entered_[static_cast<std::size_t>(index - 1)] = key;
    screen.MoveCursor(Column(cursor), row);
    WriteChar(config.PasswordMaskChar);
    ++index;
    ++cursor;
  }
}

// Compares every position of the field, so extra characters fail too: in a field of 8, stored ABC
// matches typed abc, but abcd fails because its fourth position should be 0.
bool EmergencyPage::PasswordMatches() const {
  const ShortStr& stored = parts_.state.Config.EmergencyPassword;
  // Positions beyond the stored password count as 0, as do untyped ones.
  for (std::size_t p = 0; p < parts_.state.FieldLength(); ++p) {
    const char wanted = p < stored.size() ? UpCaseChar(stored[p]) : '\0';
    if (wanted != UpCaseChar(static_cast<char>(entered_[p]))) return false;
  }
  return true;
}

// Clears the whole array, not just the field, so nothing of an earlier entry is left at any
// position.
void EmergencyPage::ForgetPassword() {
  std::fill(entered_.begin(), entered_.end(), std::uint8_t{0});
}

// The comparison must come before the wipe, which destroys what it reads. WrongPassword does not
// return, so the page runs only on a match.
void EmergencyPage::CheckPassword() {
  const bool matches = PasswordMatches();
  ForgetPassword();
  if (!matches) WrongPassword();
  RunEmergencyPage();
}

void EmergencyPage::WrongPassword() {
  const PagerConfig& config = parts_.state.Config;
  ScreenControl& screen = parts_.door.Screen;
  const std::uint8_t column = Low8(config.ReasonColumn);
  const std::uint8_t row = Low8(config.ReasonRow);
  const std::uint8_t length = parts_.state.FieldLength();
  parts_.hook.PageEnds(PageOutcome::WrongPassword);
  parts_.files.WritePagerLog("eMERGENCY pAGE fAILED - wRONG pASSWORD eNTERED");
  // The field is filled again first, since the message has nine characters and would leave masks
  // showing in a longer field.
  screen.MoveCursor(column, row);
  screen.RepeatOut(config.PasswordFillChar, length);
  screen.MoveCursor(column, row);
  screen.SetForeground(15);
  parts_.door.Out.Write(kIncorrect);
  parts_.door.Delay(kIncorrectMs);
  screen.MoveCursor(column, row);
  screen.SetForeground(8);
  screen.RepeatOut('.', length);
  parts_.signOff.PressEnterWave();
}

void EmergencyPage::RunEmergencyPage() {
  Door& door = parts_.door;
  PagerState& state = parts_.state;
  door.Screen.ClearScreen();
  door.Screen.MoveCursor(1, 1);
  ShowPagerScreen(door, kMainScreen);
  door.Screen.MoveCursor(1, 1);
  ShowPagerScreen(door, kEmergencyScreen);
  state.PageMode = 'V';
  state.ScrollLockQuiet = false;
  SysopBarColours(door);
  ShowSysopBar(door, kEmergencyBar);
  state.PageUnanswered = false;
  parts_.animation.RunPageAnimation();
  if (state.PageUnanswered) {
    parts_.hook.PageEnds(PageOutcome::Unanswered);
    parts_.files.WritePagerLog("sYSOP dID nOT aNSWER eMERGENCY pAGE");
    ShowPagerScreen(door, kNotHereScreen);
    parts_.signOff.PressEnterWave();
  }
  const std::uint8_t key = ReadPageEndingKey(door);
  if (!door.Keys.LastKeyLocal) {
    parts_.hook.PageEnds(PageOutcome::Abandoned);
    parts_.files.WritePagerLog("uSER aBORTED eMERGENCY pAGE");
    parts_.signOff.PressEnterWave();
  }
  if (UpCaseChar(static_cast<char>(key)) == 'C') {
    parts_.hook.PageEnds(PageOutcome::Answered);
    StartPagedChat(door, parts_.files, parts_.chat);
  }
  parts_.hook.PageEnds(PageOutcome::Refused);
  parts_.files.WritePagerLog("sYSOP aBORTED eMERGENCY pAGE");
  ShowPagerScreen(door, kNotNowScreen);
  parts_.signOff.PressEnterWave();
}

}  // namespace zombrel
