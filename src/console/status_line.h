// The sysop's status line: two rows at the bottom of the local screen with ten pages of the
// caller's details, written straight into the video buffer and never sent to the caller.
#pragma once

#include <cstdint>

#include "support/short_str.h"

namespace nimb {

class Door;

class StatusLine {
 public:
  explicit StatusLine(Door& door) : door_(door) {}

  // Shows page p (1-9; 10 removes the status line); p + 10 forces a redraw.
  void SetStatusLine(std::uint8_t page);
  // The caller's age in years from BirthDate, for the status pages.
  int CallerAge();

 private:
  // The texts of screen rows 24 and 25 for one page, each at most 80 characters.
  struct Rows {
    ShortStr top = ShortStr::WithCapacity(80);
    ShortStr bottom = ShortStr::WithCapacity(80);
  };

  Rows PageRows(std::uint8_t page);
  Rows CallerPage();
  Rows CallsPage();
  Rows TransfersPage();
  Rows SystemPage();
  Rows MessagesPage();
  Rows VersionPage();
  Rows EmsiPage();
  // Moves the window between rows 1-23 and 1-25, keeping the cursor off the status rows.
  void FitWindow(std::uint8_t page);

  Door& door_;
};

}  // namespace nimb
