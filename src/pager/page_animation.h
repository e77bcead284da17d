// The paging animation shared by the normal and the emergency page: the stored sets 10 down to
// 1, loaded set by set and written line by line with a tone and a wait per frame, then a final
// set picked at random and shown straight from disk without a tone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pager/frame_schedule.h"
#include "support/short_str.h"

namespace nimb {
class Door;
}

namespace zombrel {

struct PagerState;

struct FrameSet {
  int set;
  int frames;
};

// The stored sets in the order they play.
inline constexpr std::array<FrameSet, 10> kStoredSets = {
    {{10, 15}, {9, 13}, {8, 12}, {7, 13}, {6, 12}, {5, 13}, {4, 14}, {3, 12}, {2, 13}, {1, 11}}};
inline constexpr int kFrameSlots = 15;
inline constexpr int kFrameLines = 22;
inline constexpr std::size_t kFrameLineLength = 80;
inline constexpr int kFirstFinalSet = 15;
inline constexpr int kLastFinalSet = 17;

// Frames of a final set: 40 for set 15, 15 for sets 16 and 17.
int FinalSetFrames(int set);
// DoorDir + "ANSIS\" + set + "ANIM" + frame + ".ANS", both numbers in decimal.
nimb::ShortStr FramePath(const nimb::ShortStr& doorDir, int set, int frame);

using StoredFrame = std::array<nimb::ShortStr, kFrameLines>;

class PageAnimation {
 public:
  PageAnimation(nimb::Door& door, PagerState& state) : door_(door), state_(state) {}

  // Plays every frame; returns as soon as a key is waiting (the key stays there), and sets
  // PageUnanswered when it played to the end.
  void RunPageAnimation();
  // Reads frames 1 to `count` of a set into the store before any of them is shown. A frame
  // that will not open or read is a run-time failure.
  void LoadFrameSet(int set, int count);
  // Writes stored frame `frame` (1-based) from the top left on both sides, then its tone and
  // wait, which ends on the page's schedule.
  void ShowFrame(int frame);
  // 15, 16 or 17.
  int PickFinalSet();

  const StoredFrame& Stored(int frame) const {
    return store_.at(static_cast<std::size_t>(frame - 1));
  }

 private:
  // The frame's tone and wait by the page mode, until `deadline`; the sysop's hotkeys act
  // meanwhile (the tone stops before one runs), other keys wait for the next frame's look.
  void ToneAndWait(std::uint64_t deadline);
  // A frame's work starts now: when its wait is to end.
  std::uint64_t FrameStarts();
  std::uint32_t FrameDelay() const;
  // True when a key ended the animation.
  bool PlayStoredSets();
  bool PlayFinalSet(int set);
  void BlankFinalSetArea();

  nimb::Door& door_;
  PagerState& state_;
  // Allocated at the first load: room for the longest stored set.
  std::vector<StoredFrame> store_;
  FrameSchedule schedule_;
};

}  // namespace zombrel
