/*
 * Matches the caller's user name and handle against a fixed list and, on a hit, ends the call. The
 * test comes first and a miss returns with nothing touched. A hit lowers the security level and
 * logs the alert before the notice and the hang-up, so both are done while the line is still up.
 */
#include "pager/ban_check.h"

#include <array>
#include <string_view>

#include "door/door.h"
#include "support/text.h"

namespace zombrel {

namespace {

enum class CallerField { UserName, Handle };

struct BannedName {
  CallerField field;
  std::string_view name;
};

// Exactly these pairs, in this order: a name is not looked for in the other field.
constexpr std::array<BannedName, 10> kBanList = {{
    {CallerField::UserName, "MORDWICKE"},
    {CallerField::Handle, "MORDWICKE"},
    {CallerField::Handle, "VEXOR"},
    {CallerField::UserName, "VEXOR"},
    {CallerField::Handle, "VEX0R"},
    {CallerField::UserName, "VEX0R"},
    {CallerField::UserName, "JON TARK"},
    {CallerField::Handle, "VEXOR SPIKE"},
    {CallerField::Handle, "VEX0R SPIKE"},
    {CallerField::UserName, "VEX0R SPIKE"},
}};

constexpr std::string_view kBanAlert =
    "LAMER ALERT! VEXOR SPIKE/JON TARK/MORDWICKE DETECTED! [CLICK!]";
constexpr std::array<std::string_view, 3> kBanNotice = {
    "                       eRROR: lAME uSER fOUND oN yOUR BBS                    ",
    "                tO pRESERVE yOUR dIGNITY aND yOUR cREDIBILITY aS a sYSOP          ",
    "                      zOMBREl pAGER wILL hANG uP tHIS uSER nOW                   ",
};
// Written back to back from the top left corner, the texts make 77 + 82 + 81 = 240 characters,
// three rows of 80. Changing one length shifts the texts after it.
static_assert(kBanNotice[0].size() == 77 && kBanNotice[1].size() == 82 &&
              kBanNotice[2].size() == 81);
constexpr std::uint16_t kNoticeMs = 500;

// The fields are put in capitals here but the list is not, so entries must be written in capitals
// to match. The whole field must be equal: a longer name that only contains an entry passes.
bool OnBanList(const nimb::ExitInfoRecord& record) {
  const nimb::ShortStr userName = nimb::UpperCase(record.UserName.view());
  const nimb::ShortStr handle = nimb::UpperCase(record.Handle.view());
  for (const BannedName& banned : kBanList) {
    const nimb::ShortStr& field = banned.field == CallerField::UserName ? userName : handle;
    if (field == banned.name) return true;
  }
  return false;
}

}  // namespace

void CallerBanCheck(nimb::Door& door) {
  if (!OnBanList(door.Record())) return;
  door.Screen.MoveCursor(1, 1);
  door.Record().SecurityLevel = 0;
  door.WriteDoorLog(kBanAlert);
  // The sysop reads why; the caller is told nothing.
  for (std::string_view text : kBanNotice) door.Console.Write(text);
  // The pause must come before DTR is lowered, since it holds the notice while the line is still
  // up.
  door.Keys.Pause(kNoticeMs);
  door.Port.SetDtr(false);
}

}  // namespace zombrel
