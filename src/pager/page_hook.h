// The page's notification of a sysop who is not at the machine: NIMB_PAGE_HOOK names a program
// (a path and fixed arguments, split at blanks) that the door starts, without waiting, when a
// page starts and again when it ends. The caller's data follow "--" as separate arguments and
// are in the environment too, in UTF-8:
//   HOOK... start -- NODE NAME HANDLE REASON KIND
//   HOOK... end -- NODE NAME HANDLE REASON KIND OUTCOME
// with NIMB_PAGE_EVENT, NIMB_PAGE_NODE, NIMB_PAGE_NAME, NIMB_PAGE_HANDLE, NIMB_PAGE_REASON,
// NIMB_PAGE_KIND (normal, emergency) and, at the end, NIMB_PAGE_OUTCOME (answered, refused,
// abandoned, unanswered, wrong password, hung up). A hook that cannot start leaves one line in
// the system log per page, one that failed a line once the door has reaped it (at its next
// wait), and neither stops the page. On a board that reads no
// record back (a drop-file board) the outcome goes to the system log as well. The attached
// sysop consoles are told the same: "paging (normal)" at the start, "page answered" (the
// outcome) at the end, and the page's kind, start and reason while it runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimb {
class Door;
}

namespace zombrel {

enum class PageKind { Normal, Emergency };
enum class PageOutcome { Answered, Refused, Abandoned, Unanswered, WrongPassword, HungUp };

std::string_view KindName(PageKind kind);
std::string_view OutcomeName(PageOutcome outcome);

class PageHook {
 public:
  // Has the door log each hook that ends with another code than 0.
  explicit PageHook(nimb::Door& door);

  // Each page that starts ends once: the ending of a page already ended is ignored.
  void PageStarts(PageKind kind);
  void PageEnds(PageOutcome outcome);
  // The door ends while a page is open (the carrier lost, the time up, the sysop's hang-up).
  void DoorEnds() { PageEnds(PageOutcome::HungUp); }

 private:
  // The hook's program and fixed arguments; empty without the setting.
  std::vector<std::string> Command();
  void Run(std::string_view event, const std::string* outcome);
  // The attached consoles learn the page's kind, start and reason.
  void TellConsole(PageKind kind);

  nimb::Door& door_;
  bool open_ = false;
  PageKind kind_ = PageKind::Normal;
  // The hook of the page now open could not be started: that is said once for the page.
  bool notStarted_ = false;
};

}  // namespace zombrel
