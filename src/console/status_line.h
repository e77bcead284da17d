// The sysop's status line: two rows at the bottom of the local screen with ten pages of the
// caller's details, written straight into the video buffer and never sent to the caller.
#pragma once

#include <cstdint>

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
  Door& door_;
};

}  // namespace nimb
