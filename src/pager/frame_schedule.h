// When each frame of the page stops waiting: the frames keep a schedule counted from the page's
// start, one delay apart, so a frame's work and a late wake-up do not add up over the page. A
// frame that starts more than a delay behind its place (a chat or a shell run by a hotkey, a slow
// disk) starts the schedule again from itself: the frames after it never follow one another
// without a wait to catch up.
#pragma once

#include <cstdint>

namespace zombrel {

class FrameSchedule {
 public:
  // The page starts: the next frame starts the schedule.
  void Restart() { started_ = false; }
  // A frame's work starts at `now` (a monotonic count of milliseconds); the answer is when its
  // wait ends, `delay` after the previous frame's.
  std::uint64_t FrameStarts(std::uint64_t now, std::uint32_t delay);

 private:
  bool started_ = false;
  std::uint64_t deadline_ = 0;  // the wait's end of the frame before
};

}  // namespace zombrel
