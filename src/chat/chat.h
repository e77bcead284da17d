// The chat between sysop and caller: StartChat, the one way into it (the ALT-C hotkey and an
// answered page), chooses the chat form, lets the sysop switch forms, and puts both screens and
// the door's state back when the chat ends.
#pragma once

#include "chat/capture_log.h"
#include "chat/chat_form.h"
#include "chat/emsi_chat.h"
#include "chat/emsi_handshake.h"
#include "chat/line_chat.h"
#include "chat/split_screen_chat.h"

namespace nimb {

class Door;

class Chat {
 public:
  // Binds ALT-C to StartChat in the door's hotkey table (the chat module's initialisation).
  explicit Chat(Door& door);
  Chat(const Chat&) = delete;
  Chat& operator=(const Chat&) = delete;

  // Runs the whole chat and returns when the sysop has ended it. Does nothing inside a chat.
  void StartChat();

 private:
  // The forms one after the other until one ends the chat: ^S switches between the line chat
  // and the full-screen form, an IEMSI chat that cannot start gives way to another form.
  void RunForms(ChatFormChoice choice, const ChatTerminal& terminal);
  ChatEnd RunForm(const ChatFormChoice& choice);
  bool ShiftHeld();

  Door& door_;
  CaptureLog capture_;
  LineChat line_;
  SplitScreenChat split_;
  EmsiHandshake handshake_;
  EmsiChat emsi_;
};

}  // namespace nimb
