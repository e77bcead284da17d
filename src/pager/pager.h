// The pager: the door program's main sequence, from its own files to the page decision.
#pragma once

#include "chat/chat.h"
#include "pager/page_decision.h"
#include "pager/pager_config.h"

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
  explicit Pager(nimb::Door& door) : door_(door), files_(door), chat_(door) {}

  // The whole program; every path ends the door.
  void PagerMain();

  PagerConfig Config;
  NoPageList NoPage;
  ShortStr Reason;
  char PageMode = 0;
  bool InNoPage = false;
  bool ScrollLockQuiet = false;
  bool PageUnanswered = false;

  PagerFiles& Files() { return files_; }
  nimb::Chat& Chat() { return chat_; }

 private:
  // True when the file can be opened for reading.
  bool FileExists(std::string_view path);
  void CreateWhenMissing(std::string_view path);
  void CheckOwnFiles();
  void WriteRunHeader();
  void ShowScreen(std::string_view name);
  void ReadReason();
  void RecordReason();
  // The sysop may not be paged now.
  void NotNow();

  nimb::Door& door_;
  PagerFiles files_;
  nimb::Chat chat_;
};

}  // namespace zombrel
