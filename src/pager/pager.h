// The pager: the door program's main sequence, from its own files through the reason and the
// page decision to the normal page or the not-now path; every path ends the door.
#pragma once

#include "chat/chat.h"
#include "pager/emergency_page.h"
#include "pager/normal_page.h"
#include "pager/page_animation.h"
#include "pager/page_decision.h"
#include "pager/page_hook.h"
#include "pager/pager_config.h"
#include "pager/pager_state.h"
#include "pager/sign_off.h"

namespace nimb {
class Door;
}

namespace zombrel {

inline constexpr std::string_view kStatusBanner1 =
    "                       [\xC4\xC4\xC4\xCD\xCD[vORNAX^sET zOMBREL pAGER "
    "v1.2b]\xCD\xCD\xC4\xC4\xC4]   "
    "          ";
inline constexpr std::string_view kStatusBanner2 =
    "                          [\xC4\xC4\xC4\xCD\xCD[ cODED bY pRAXUS & jUN7 "
    "]\xCD\xCD\xC4\xC4\xC4]   "
    "    ";
inline constexpr std::string_view kLogBanner =
    "  [\xC4\xC4\xC4\xCD\xCD[vORNAX^sET zOMBREL pAGER v1.2b]\xCD\xCD\xC4\xC4\xC4]  ";

class Pager {
 public:
  // The pager's chat module binds ALT-C as the door starts.
  explicit Pager(nimb::Door& door);
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  // The whole program; every path ends the door.
  void PagerMain();

  PagerState State;

  PagerFiles& Files() { return files_; }
  nimb::Chat& Chat() { return chat_; }
  PageAnimation& Animation() { return animation_; }

 private:
  // True when the file can be opened for reading.
  bool FileExists(std::string_view path);
  void CreateWhenMissing(std::string_view path);
  void CheckOwnFiles();
  void StartFramework();
  void WriteRunHeader();
  void ReadReason();
  void RecordReason();
  void CheckNoPageList();
  // From the reason on: the page decision and the page.
  [[noreturn]] void DecideAndPage();
  // The sysop may not be paged now: NOTNOW, then the emergency offer or the wave.
  [[noreturn]] void NotNow(bool offerEmergency);

  nimb::Door& door_;
  PagerFiles files_;
  nimb::Chat chat_;
  PageAnimation animation_;
  SignOffScreens signOff_;
  PageHook hook_;
  EmergencyPage emergency_;
  NormalPage normal_;
};

}  // namespace zombrel
