// What the normal and the emergency page work with: the door, the run state, the pager's
// files, the animation, the sign-off screens, the chat an answered page opens and the hook that
// tells a sysop elsewhere.
#pragma once

#include <cstdint>
#include <string_view>

namespace nimb {
class Chat;
class Door;
}  // namespace nimb

namespace zombrel {

class PageAnimation;
class PageHook;
class PagerFiles;
class SignOffScreens;
struct PagerState;

struct PageParts {
  nimb::Door& door;
  PagerState& state;
  PagerFiles& files;
  PageAnimation& animation;
  SignOffScreens& signOff;
  nimb::Chat& chat;
  PageHook& hook;
};

// The cursor to the top left, white on blue, on both sides: the colours of the sysop's bar.
void SysopBarColours(nimb::Door& door);
// The bar that tells the sysop to press C, and a line end, on the local screen only.
void ShowSysopBar(nimb::Door& door, std::string_view bar);
// The key that gave the page up or answered it, read whole: an extended key (a caller's cursor
// key) is read with its scan code, so that none of it is left to end the sign-off wave. An
// extended key answers 0.
std::uint8_t ReadPageEndingKey(nimb::Door& door);

}  // namespace zombrel
