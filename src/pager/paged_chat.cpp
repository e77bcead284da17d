/*
 * Turns an answered page into a chat and then ends the door; the log line comes first, so it is
 * written however the chat ends.
 */
#include "pager/paged_chat.h"

#include "chat/chat.h"
#include "door/door.h"
#include "pager/pager_config.h"

namespace zombrel {

namespace {

constexpr std::uint16_t kAfterChatMs = 20;

}  // namespace

void StartPagedChat(nimb::Door& door, PagerFiles& files, nimb::Chat& chat) {
  files.WritePagerLog("sYSOP cHATTED wiTH uSER");
  door.Screen.ClearScreen();
  door.State.IdleCountingOn = false;
  chat.StartChat();
  door.Keys.Pause(kAfterChatMs);
  door.Exit(0);
}

}  // namespace zombrel
