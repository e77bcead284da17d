#include "pager/page_animation.h"

#include <algorithm>

#include "door/door.h"
#include "pager/page_decision.h"
#include "pager/pager_state.h"
#include "platform/file_problem.h"
#include "platform/text_reader.h"
#include "support/text.h"

namespace zombrel {

using namespace nimb;

namespace {

// The three 20-column areas cleared before the final set: (30, 14) to (49, 16).
constexpr std::uint8_t kBlankColumn = 30;
constexpr std::uint8_t kBlankFirstRow = 14;
constexpr std::uint8_t kBlankRows = 3;
constexpr std::uint8_t kBlankWidth = 20;

}  // namespace

int FinalSetFrames(int set) {
  return set == kFirstFinalSet ? 40 : 15;
}

ShortStr FramePath(const ShortStr& doorDir, int set, int frame) {
  // Not cut to the 60 characters of a DOS path: a deep door directory is common here, and a
  // cut path would name another file.
  return doorDir + "ANSIS\\" + NumToText(set) + "ANIM" + NumToText(frame) + ".ANS";
}

void PageAnimation::LoadFrameSet(int set, int count) {
  if (store_.empty()) store_.resize(kFrameSlots);
  count = std::clamp(count, 0, kFrameSlots);
  for (int frame = 1; frame <= count; ++frame) {
    const ShortStr path = FramePath(door_.Bbs.DoorDir, set, frame);
    OpenResult opened = door_.platform.os.Open(path.view(), FileAccess::Read,
                                               ShareMode::Compatibility, Disposition::OpenExisting);
    if (!opened) FailOnFile(door_.platform.os, path.view(), opened);
    TextReader reader(*opened.file);
    StoredFrame& slot = store_[static_cast<std::size_t>(frame - 1)];
    // A shorter frame leaves its slot's other lines empty, never showing an earlier set's.
    for (ShortStr& line : slot) {
      line = ShortStr::WithCapacity(kFrameLineLength);
      if (!reader.AtEnd()) line = reader.ReadLine(kFrameLineLength);
    }
    if (reader.Failed()) FailOnFile(door_.platform.os, path.view(), kDosReadError);
    door_.Notes.ExplainBound(path.view(), reader.Bounded());
  }
}

std::uint32_t PageAnimation::FrameDelay() const {
  return static_cast<std::uint32_t>(std::max<int>(state_.Config.FrameDelayMs, 0));
}

std::uint64_t PageAnimation::FrameStarts() {
  return schedule_.FrameStarts(door_.platform.clock.Milliseconds(), FrameDelay());
}

void PageAnimation::ShowFrame(int frame) {
  const std::uint64_t deadline = FrameStarts();
  door_.Screen.MoveCursor(1, 1);
  {
    // A frame is a display of its own: its pattern repeats produce a bounded output together.
    const nimb::RepeatBound repeats(door_.Device);
    for (const ShortStr& line : Stored(frame)) door_.Out.WriteLine(line.view());
  }
  ToneAndWait(deadline);
}

void PageAnimation::ToneAndWait(std::uint64_t deadline) {
  const auto hertz = static_cast<std::uint16_t>(std::max<int>(state_.Config.ToneHz, 0));
  Input& keys = door_.Keys;
  Speaker& speaker = door_.platform.speaker;
  switch (FrameToneOf(state_.PageMode, state_.ScrollLockQuiet)) {
    case FrameTone::Speaker:
      speaker.ToneOn(hertz);
      keys.WaitUntil(deadline, [&speaker] { speaker.ToneOff(); });
      speaker.ToneOff();
      break;
    case FrameTone::WhenPageable:
      keys.ToneOn(hertz);
      keys.WaitUntil(deadline, [&keys] { keys.ToneOff(); });
      keys.ToneOff();
      break;
    case FrameTone::None:
      keys.WaitUntil(deadline);
      break;
  }
}

int PageAnimation::PickFinalSet() {
  int set = 0;
  while (set < kFirstFinalSet) set = static_cast<int>(door_.platform.os.Random(kLastFinalSet + 1));
  return set;
}

bool PageAnimation::PlayStoredSets() {
  for (const FrameSet& set : kStoredSets) {
    LoadFrameSet(set.set, set.frames);
    for (int frame = 1; frame <= set.frames; ++frame) {
      if (door_.Keys.InputPoll()) return true;
      ShowFrame(frame);
    }
  }
  return false;
}

void PageAnimation::BlankFinalSetArea() {
  for (std::uint8_t row = kBlankFirstRow; row < kBlankFirstRow + kBlankRows; ++row) {
    door_.Screen.MoveCursor(kBlankColumn, row);
    door_.Screen.RepeatOut(' ', kBlankWidth);
  }
}

bool PageAnimation::PlayFinalSet(int set) {
  for (int frame = 1; frame <= FinalSetFrames(set); ++frame) {
    if (door_.Keys.InputPoll()) return true;
    // A missing final frame is left out; a key typed while one is drawn is read and dropped
    // by the display.
    const std::uint64_t deadline = FrameStarts();
    door_.Display.DisplayFile(FramePath(door_.Bbs.DoorDir, set, frame).view(), "", 0);
    door_.Keys.WaitUntil(deadline);
  }
  return false;
}

void PageAnimation::RunPageAnimation() {
  schedule_.Restart();
  if (PlayStoredSets()) return;
  BlankFinalSetArea();
  if (PlayFinalSet(PickFinalSet())) return;
  state_.PageUnanswered = true;
}

}  // namespace zombrel
