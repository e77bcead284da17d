// The pager's screens: the main screen with the reason field, and those shown when the sysop
// cannot be paged, did not answer, and the emergency page's password and its success.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "layout.h"

namespace artgen {

struct NamedScreen {
  std::string name;
  std::function<Canvas()> draw;
  // The places the door writes on after this screen: they must stay blank.
  std::vector<Span> keepFree;
};

std::vector<NamedScreen> Screens();

}  // namespace artgen
