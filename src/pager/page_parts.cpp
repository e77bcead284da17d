/*
 * Door helpers without state of their own: one sets the bar's place and colours, one writes its
 * text, one takes the ending key.
 */
#include "pager/page_parts.h"

#include "door/door.h"

namespace zombrel {

void SysopBarColours(nimb::Door& door) {
  door.Screen.MoveCursor(1, 1);
  door.Screen.SetBackground(1);
  door.Screen.SetForeground(15);
}

void ShowSysopBar(nimb::Door& door, std::string_view bar) {
  door.Console.Write(bar);
  door.Console.Write("\r\n");
}

std::uint8_t ReadPageEndingKey(nimb::Door& door) {
  const std::uint8_t key = door.Keys.ReadKey();
  if (key == 0) door.Keys.ReadKey();
  return key;
}

}  // namespace zombrel
