// The answered page: the sysop pressed C during a normal or an emergency page.
#pragma once

namespace nimb {
class Chat;
class Door;
}  // namespace nimb

namespace zombrel {

class PagerFiles;

// Logs the answer, clears the screen, stops counting the caller's inactivity for the rest of
// the run, holds the chat, and ends the door with exit code 0 once the sysop has ended it.
[[noreturn]] void StartPagedChat(nimb::Door& door, PagerFiles& files, nimb::Chat& chat);

}  // namespace zombrel
