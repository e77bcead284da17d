/*
 * Carries a page's start and end to the attached consoles, to a detached program and, for a
 * synthesized caller record, to the door log. PageStarts opens the page and keeps its kind, which
 * PageEnds and Run read later, so it has to come first. Both finish in Run, which rebuilds the
 * arguments and the environment from the exit record for each event. How the detached program
 * itself ended comes back separately, through the callback the constructor sets on the door.
 */
#include "pager/page_hook.h"

#include "door/door.h"
#include "support/cp437.h"
#include "support/text.h"

namespace zombrel {

using namespace nimb;

std::string_view KindName(PageKind kind) {
  return kind == PageKind::Emergency ? "emergency" : "normal";
}

std::string_view OutcomeName(PageOutcome outcome) {
  switch (outcome) {
    case PageOutcome::Answered:
      return "answered";
    case PageOutcome::Refused:
      return "refused";
    case PageOutcome::Abandoned:
      return "abandoned";
    case PageOutcome::Unanswered:
      return "unanswered";
    case PageOutcome::WrongPassword:
      return "wrong password";
    case PageOutcome::HungUp:
      break;
  }
  // Reached by HungUp's break and by a value outside the enumeration, so each path returns a text.
  return "hung up";
}

PageHook::PageHook(Door& door) : door_(door) {
  // The door keeps this for as long as it lives itself: it needs nothing of the pager's.
  door_.Wait.DetachedEnded = [&door](const Os::DetachedEnd& end) {
    if (end.code == 0) return;
    door.WriteDoorLog("Page hook " + end.program + " ended with code " + std::to_string(end.code) +
                      ".");
  };
}

void PageHook::PageStarts(PageKind kind) {
  open_ = true;
  kind_ = kind;
  notStarted_ = false;
  door_.platform.console.SetActivity("paging (" + std::string(KindName(kind)) + ")");
  TellConsole(kind);
  Run("start", nullptr);
}

void PageHook::PageEnds(PageOutcome outcome) {
  // PagerMain calls DoorEnds on whatever exception ends the run, also after an answered page or
  // when no page began; this test keeps "hung up" from being reported then.
  if (!open_) return;
  open_ = false;
  const std::string name(OutcomeName(outcome));
  // A board that reads no record back learns the outcome from its system log.
  if (door_.Caller.Synthesized) {
    door_.WriteDoorLog("Page " + std::string(KindName(kind_)) + " ended: " + name);
  }
  door_.platform.console.SetActivity("page " + name);
  door_.platform.console.SetPage({});
  Run("end", &name);
}

void PageHook::TellConsole(PageKind kind) {
  const DateTime now = door_.platform.clock.Now();
  console_wire::PageInfo page;
  page.kind = kind == PageKind::Emergency ? console_wire::PageKind::Emergency
                                          : console_wire::PageKind::Normal;
  page.started = {static_cast<std::uint16_t>(now.year),  static_cast<std::uint8_t>(now.month),
                  static_cast<std::uint8_t>(now.day),    static_cast<std::uint8_t>(now.hour),
                  static_cast<std::uint8_t>(now.minute), static_cast<std::uint8_t>(now.second)};
  // Taken from the exit record, so RecordReason has to have stored the reason before a page
  // starts.
  page.reason = Cp437ToUtf8(door_.Record().PageReason.view());
  door_.platform.console.SetPage(page);
}

std::vector<std::string> PageHook::Command() {
  std::vector<std::string> words;
  const std::string setting = door_.platform.os.GetEnv("NIMB_PAGE_HOOK").value_or("");
  std::string word;
  // The added blank closes the last word: "hook -q" gives "hook" and "-q" without a check after
  // the loop. Several blanks in a row give no empty word, and quotes are ordinary characters.
  for (const char c : setting + ' ') {
    if (c != ' ' && c != '\t') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is emptied before the next word.
      word.clear();
    }
  }
  return words;
}

void PageHook::Run(std::string_view event, const std::string* outcome) {
  std::vector<std::string> argv = Command();
  if (argv.empty()) return;
  const ExitInfoRecord& record = door_.Record();
  const std::vector<std::pair<std::string, std::string>> values = {
      {"NIMB_PAGE_NODE", NumToText(door_.NodeNumber()).str()},
      {"NIMB_PAGE_NAME", Cp437ToUtf8(record.UserName.view())},
      {"NIMB_PAGE_HANDLE", Cp437ToUtf8(record.Handle.view())},
      {"NIMB_PAGE_REASON", Cp437ToUtf8(record.PageReason.view())},
      {"NIMB_PAGE_KIND", std::string(KindName(kind_))},
  };
  ProgramEnvironment environment = {{"NIMB_PAGE_EVENT", std::string(event)}};
  argv.emplace_back(event);
  // A name or reason that begins with a dash stands behind this, where by the usual convention no
  // options are read.
  argv.emplace_back("--");
  for (const auto& value : values) {
    argv.push_back(value.second);
    environment.push_back(value);
  }
  if (outcome) {
    argv.push_back(*outcome);
    environment.emplace_back("NIMB_PAGE_OUTCOME", *outcome);
  }
  const std::string failed = door_.platform.os.StartDetached(argv, environment);
  if (failed.empty() || notStarted_) return;
  notStarted_ = true;
  door_.WriteDoorLog("Page hook " + argv.front() + " not started: " + failed + ".");
}

}  // namespace zombrel
