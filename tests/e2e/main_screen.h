// The pager's main screen as share/ANSIS/ZOMBAIN.ANS draws it, with the reason field of
// share/DIE_ZOMB.CFG: what a caller and the sysop see while the door waits for the reason.
#pragma once

#include <string>
#include <vector>

#include "harness/screen_rows.h"

namespace nimb::test {

// Rows 1 to 23; the sysop's screen shows the status line below them.
inline ScreenRows MainScreenWithReasonField() {
  // clang-format off
  return {
      "╔══════════════════════════════╡ zOMBREl pAGER ╞══════════════════════════════╗",
      "║                                                                             ║",
      "║                  █████  ███  █   █ ████  ████  █████ █                      ║",
      "║                      █ █   █ ██ ██ █   █ █   █ █     █                      ║",
      "║                     █  █   █ █ █ █ █   █ █   █ █     █                      ║",
      "║                    █   █   █ █ █ █ ████  ████  ████  █                      ║",
      "║                   █    █   █ █   █ █   █ █ █   █     █                      ║",
      "║                  █     █   █ █   █ █   █ █  █  █     █                      ║",
      "║                  █████  ███  █   █ ████  █   █ █████ █████                  ║",
      "║                        -=  s y s o p   p a g e r  =-                        ║",
      "║                                                                             ║",
      "║       tHE sYSOP iS pAGED aT tHE cONSOLE wITH a tONE aND aN aNIMATION.       ║",
      "║           tELL tHE sYSOP wHY yOU wANT tO cHAT, tHEN pRESS eNTER.            ║",
      "║                       aN eMPTY rEASON eNDS tHE pAGE.                        ║",
      "║                                                                             ║",
      "║                                                                             ║",
      "║        ┌────────────────────┤ rEASON fOR cHAT ├───────────────────┐         ║",
      "║        │ ........................................................ │         ║",
      "║        └──────────────────────────────────────────────────────────┘         ║",
      "║                                                                             ║",
      "║                  zOMBREl pAGER v1.2b · nIMB dOOR fRAMEWORK                  ║",
      "╚══════════════════════════╡             ╞════════════════════════════════════╝",
      "",
  };
  // clang-format on
}

// A row of UTF-8 text with `text` written over it from the 1-based `column` on.
inline std::string WrittenOver(const std::string& row, int column, const std::string& text) {
  // The byte where each character starts.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < row.size(); ++at) {
    if ((static_cast<unsigned char>(row[at]) & 0xC0) != 0x80) starts.push_back(at);
  }
  const auto characters = static_cast<std::size_t>(column - 1);
  std::string written = row.substr(0, characters < starts.size() ? starts[characters] : row.size());
  if (characters > starts.size()) written.append(characters - starts.size(), ' ');
  written += text;
  const std::size_t behind = characters + text.size();
  if (behind < starts.size()) written += row.substr(starts[behind]);
  return written;
}

// The screen with `reason` typed into the reason field (row 18, from column 12).
inline ScreenRows WithReasonTyped(ScreenRows rows, const std::string& reason) {
  rows[17] = WrittenOver(rows[17], 12, reason);
  return rows;
}

// The main screen after the texts of a sysop's shell (ALT-J): each is CR LF, the text, CR LF,
// written from the reason field on; the second once the sysop has returned.
inline ScreenRows MainScreenWithShellTexts(bool returned) {
  ScreenRows rows = MainScreenWithReasonField();
  rows[18] = "Sysop has shelled to the command line, please wait ...──────────────┘         ║";
  if (returned) {
    rows[20] = "Sysop has returned.zOMBREl pAGER v1.2b · nIMB dOOR fRAMEWORK                  ║";
  }
  return rows;
}

// The sysop's picture of a screen of rows 1 to 23: the status line's help page, the pager's
// banner, below it.
inline ScreenRows WithBanner(ScreenRows rows) {
  rows.resize(23);
  rows.push_back("                       [───══[vORNAX^sET zOMBREL pAGER v1.2b]══───]");
  rows.push_back("                          [───══[ cODED bY pRAXUS & jUN7 ]══───]");
  return rows;
}

// The sysop's picture of it: the main screen above the status line's help page, the pager's
// banner.
inline ScreenRows SysopMainScreen() {
  return WithBanner(MainScreenWithReasonField());
}

}  // namespace nimb::test
