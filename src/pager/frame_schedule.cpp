#include "pager/frame_schedule.h"

namespace zombrel {

std::uint64_t FrameSchedule::FrameStarts(std::uint64_t now, std::uint32_t delay) {
  if (!started_ || now > deadline_ + delay) deadline_ = now;
  started_ = true;
  deadline_ += delay;
  return deadline_;
}

}  // namespace zombrel
