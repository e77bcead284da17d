/*
 * Echoes each key as it arrives and keeps the unfinished line in line_, which both sides share.
 * Run reads keys and hands them to TakeKey; printable ones go through Append, which calls Wrap
 * when the line is full. Enter and Wrap both end a line through FinishLine, so the capture log
 * receives whole lines, and closing it passes on the unfinished rest.
 */
#include "chat/line_chat.h"

#include "board/door_options.h"
#include "board/language_texts.h"
#include "chat/capture_log.h"
#include "chat/chat_key.h"
#include "support/failures.h"
#include "support/text_output.h"
#include "terminal/console_emulator.h"

namespace nimb {

namespace {

bool Printable(std::uint8_t code) {
  // A backtick starts a code in the output stream, so a typed one is dropped.
  return code >= ' ' && code != kKeyGrave && code != 127;
}

bool BreaksAfter(char c) {
  return c == ' ' || c == '-';
}

}  // namespace

ChatEnd LineChat::Run() {
  Start();
  const bool canSwitch = HasFullScreenForm(ChatTerminalOf(parts_.caller));
  ChatKey key;
  try {
    do {
      key = ReadChatKey(parts_.keys);
      TakeKey(key);
      // Without a full-screen form the sysop's ^S is no key at all.
    } while (!key.EndsForm() || (key.code == kKeyCtrlS && !canSwitch));
  } catch (const DoorExit&) {
    // The door ends in the chat (a hang-up, the time, a signal, the sysop's ALT-H): the line
    // being typed still goes to the capture log.
    if (parts_.capture.On()) parts_.capture.Close(line_.view());
    throw;
  }

  if (parts_.capture.On()) parts_.capture.Close(line_.view());
  TextOutput& out = parts_.out;
  out.Write("\r\n");
  if (key.code == kKeyCtrlS) return ChatEnd::Switch;
  out.WriteLine(parts_.language.ChatEndText.view());
  return ChatEnd::Ended;
}

void LineChat::Start() {
  line_.clear();
  TextOutput& out = parts_.out;
  out.Write("\r\n\r\n");
  out.WriteLine(parts_.language.ChatStartText.view());
  parts_.console.Write("\xFE Press ^A for capture, or ^S for splitscreen chat.\r\n");
  // Matches the sysop colour sent next; a previous run may have left the caller's side here.
  previousLocal_ = true;
  out.Write(parts_.options.SysopChatColour.view());
}

void LineChat::TakeKey(const ChatKey& key) {
  TextOutput& out = parts_.out;
  // The colour is sent only when the typing side changes, even if the key itself then does
  // nothing.
  if (key.local != previousLocal_) {
    const DoorOptions& options = parts_.options;
    out.Write(key.local ? options.SysopChatColour.view() : options.CallerChatColour.view());
    previousLocal_ = key.local;
  }
  if (key.extended) return;
  switch (key.code) {
    case kKeyCtrlA:
      if (!key.local) return;
      if (parts_.capture.On()) {
        parts_.capture.Close(line_.view());
      } else {
        parts_.capture.Open();
      }
      return;
    case kKeyBell:
      out.Write("\a");
      return;
    case kKeyBackspace:
      // Erasing stops at the start of the current line; either side can erase the other's
      // characters.
      if (line_.empty()) return;
      out.Write("\b \b");
      line_.cut(line_.size() - 1);
      return;
    case kKeyEnter:
      FinishLine(line_.view());
      line_.clear();
      return;
    default:
      if (Printable(key.code)) Append(static_cast<char>(key.code));
      return;
  }
}

void LineChat::Append(char c) {
  parts_.out.Write(std::string_view(&c, 1));
  line_.push_back(c);
  if (line_.size() >= kLineChatWidth) Wrap();
}

void LineChat::Wrap() {
  const std::string_view line = line_.view();
  std::size_t keep = line.size();
  while (keep > 0 && !BreaksAfter(line[keep - 1])) --keep;
  // A word longer than the line breaks where it stands, with nothing carried.
  if (keep == 0) keep = line.size();
  // With the last blank as 75th of 79 characters, keep is 75 and four letters are carried, erased
  // here and written again below. The copy is needed because line views line_, which may change
  // only after FinishLine.
  const ShortStr carry(line.substr(keep));
  for (std::size_t i = 0; i < carry.size(); ++i) parts_.out.Write("\b \b");
  FinishLine(line.substr(0, keep));
  parts_.out.Write(carry.view());
  line_ = carry;
}

void LineChat::FinishLine(std::string_view line) {
  parts_.out.Write("\r\n");
  parts_.capture.WriteLine(line);
}

}  // namespace nimb
