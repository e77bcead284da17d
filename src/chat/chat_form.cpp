/*
 * Turns the caller's record and the sysop's wishes into a choice of chat form, keeping nothing
 * between calls. ChatTerminalOf gathers the facts; ChooseChatForm starts from FallbackMode's
 * answer, prefers Emsi where it is offered, and lets the remaining rules act on the two flags
 * without touching the mode.
 */
#include "chat/chat_form.h"

#include <algorithm>

#include "board/caller_record.h"
#include "support/text.h"

namespace nimb {

namespace {

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

ChatTerminal ChatTerminalOf(const CallerRecord& caller) {
  const ExitInfoRecord& record = caller.Record;
  ChatTerminal terminal;
  terminal.ansi = caller.AnsiEnabled;
  terminal.avatar = caller.AvatarEnabled;
  terminal.emsiChat =
      record.EmsiSession != 0 && Contains(UpperCase(record.EmsiCapabilities.view()), "CHT");
  // A ScreenLength of 25 gives 23 rows, one of 20 gives 20.
  terminal.rows = std::min<int>(kChatRowsMost, record.ScreenLength);
  return terminal;
}

bool SplitScreenFits(const ChatTerminal& terminal) {
  return (terminal.ansi || terminal.avatar) && terminal.rows >= kSplitScreenRowsLeast;
}

bool HasFullScreenForm(const ChatTerminal& terminal) {
  return SplitScreenFits(terminal) || terminal.emsiChat;
}

ChatFormChoice ChooseChatForm(const ChatTerminal& terminal, std::string_view nimbChat,
                              bool shiftHeld, bool externalCommandSet) {
  ChatFormChoice choice;
  choice.screenModeAllowed = true;
  choice.mode = FallbackMode(terminal);
  if (terminal.emsiChat) choice.mode = ChatMode::Emsi;

  const ShortStr allowed = UpperCase(nimbChat);
  if (!allowed.empty() && choice.mode != ChatMode::Line) {
    // One match is enough, and it need not name the chosen mode: an ANSI caller in Emsi mode
    // passes with "ans" alone, while an AVATAR-only caller in split-screen mode does not.
    choice.screenModeAllowed = (terminal.ansi && Contains(allowed, "ANS")) ||
                               (terminal.avatar && Contains(allowed, "AVT")) ||
                               (choice.mode == ChatMode::Emsi && Contains(allowed, "EMSI"));
  }
  if (choice.mode == ChatMode::Line || shiftHeld) choice.screenModeAllowed = false;
  // NimbChat has no say here: an external program still runs when the setting has ruled out the
  // full-screen form.
  choice.runExternal = externalCommandSet && choice.mode != ChatMode::Emsi && !shiftHeld;
  return choice;
}

ChatMode FallbackMode(const ChatTerminal& terminal) {
  return SplitScreenFits(terminal) ? ChatMode::SplitScreen : ChatMode::Line;
}

}  // namespace nimb
