#include "pager/pager_screens.h"

#include "door/door.h"

namespace zombrel {

void ShowPagerScreen(nimb::Door& door, std::string_view name) {
  door.Display.DisplayFile((door.Bbs.DoorDir + name).view(), "", 0);
}

}  // namespace zombrel
