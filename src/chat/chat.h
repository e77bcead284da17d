// The chat between sysop and caller: StartChat, the one way into it (the ALT-C hotkey and an
// answered page), chooses the chat form, lets the sysop switch forms, and puts both screens and
// the door's state back when the chat ends.
#pragma once

namespace nimb {

class Door;

class Chat {
 public:
  // Binds ALT-C to StartChat in the door's hotkey table (the chat module's initialisation).
  explicit Chat(Door& door);
  Chat(const Chat&) = delete;
  Chat& operator=(const Chat&) = delete;

  // Runs the whole chat and returns when the sysop has ended it.
  void StartChat();

 private:
  Door& door_;
};

}  // namespace nimb
