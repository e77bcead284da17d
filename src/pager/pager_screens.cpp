/*
 * Shows a pager screen by its full path; only a display result of not found leaves a note with the
 * reason, and any other result ends quietly.
 */
#include "pager/pager_screens.h"

#include <string>

#include "door/door.h"
#include "platform/file_problem.h"

namespace zombrel {

void ShowPagerScreen(nimb::Door& door, std::string_view name) {
  const nimb::ShortStr path = door.Bbs.DoorDir + name;
  if (door.Display.DisplayFile(path.view(), "", 0) != nimb::kDisplayNotFound) return;
  door.Notes.Explain("The pager's screen " +
                     nimb::FileProblem(door.platform.os, path.view(), "not found or not readable") +
                     "; the caller saw nothing in its place.");
}

}  // namespace zombrel
