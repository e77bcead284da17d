#include "pager/normal_page.h"

#include "door/door.h"
#include "pager/ban_check.h"
#include "pager/emergency_page.h"
#include "pager/page_animation.h"
#include "pager/page_hook.h"
#include "pager/paged_chat.h"
#include "pager/pager_screens.h"
#include "pager/pager_state.h"
#include "pager/sign_off.h"
#include "support/text.h"

namespace zombrel {

static_assert(kPressCBar.size() == 80);

void NormalPage::RunNormalPage() {
  nimb::Door& door = parts_.door;
  PagerState& state = parts_.state;
  door.Out.WriteLine("");
  SysopBarColours(door);
  // A hit drops a remote caller's line; the page goes on until the next key check sees it.
  CallerBanCheck(door);
  ShowSysopBar(door, kPressCBar);
  state.PageUnanswered = false;
  parts_.hook.PageStarts(PageKind::Normal);
  parts_.animation.RunPageAnimation();
  if (state.PageUnanswered) NoAnswer();
  const std::uint8_t key = ReadPageEndingKey(door);
  if (!door.Keys.LastKeyLocal) {
    parts_.hook.PageEnds(PageOutcome::Abandoned);
    parts_.files.WritePagerLog("uSER aBORTED pAGE");
    parts_.signOff.PressEnterWave();
  }
  if (nimb::UpCaseChar(static_cast<char>(key)) == 'C') {
    parts_.hook.PageEnds(PageOutcome::Answered);
    StartPagedChat(door, parts_.files, parts_.chat);
  }
  parts_.hook.PageEnds(PageOutcome::Refused);
  parts_.files.WritePagerLog("sYSOP aBORTED pAGE");
  ShowPagerScreen(door, kNotNowScreen);
  parts_.signOff.PressEnterWave();
}

void NormalPage::NoAnswer() {
  const PagerState& state = parts_.state;
  parts_.hook.PageEnds(PageOutcome::Unanswered);
  parts_.files.WritePagerLog("sYSOP wAS pAGED bUT dID nOT rEPLY");
  ShowPagerScreen(parts_.door, kNotHereScreen);
  if (!state.InNoPage && nimb::UpCaseChar(state.Config.EmergencyEnabled) == 'Y') {
    emergency_.EmergencyOffer();
  }
  parts_.signOff.PressEnterWave();
}

}  // namespace zombrel
