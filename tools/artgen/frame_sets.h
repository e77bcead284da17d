// The animation: sets 10 down to 1 (stored in memory and written line by line by the pager,
// 128 frames), then one of the final sets 15, 16 or 17 (shown as whole files).
#pragma once

#include <functional>
#include <vector>

#include "canvas.h"

namespace artgen {

struct FrameSet {
  int number;
  int frames;
  bool final;
  // Draws frame 1 to `frames` on an empty canvas.
  std::function<void(Canvas&, int frame)> draw;
};

// In the order the page plays them.
std::vector<FrameSet> FrameSets();

}  // namespace artgen
