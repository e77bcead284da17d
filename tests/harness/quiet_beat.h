// A beat of the heartbeat with no duties but the termination signal and the sysop's screen: no
// time-keeping, no hotkeys (every extended key of the sysop's is a key of the stream), no
// inactivity timeout. The key input of a test of what reads keys, without the door's console.
#pragma once

#include <cstdint>
#include <functional>

#include "door/heartbeat.h"
#include "door/idle_point.h"

namespace nimb::test {

class QuietBeat final : public BeatDuties {
 public:
  explicit QuietBeat(IdlePoint& idle) : idle_(idle) {}

  void Begin() override { idle_.CheckSignal(); }
  void BeginSysopOnly() override { idle_.CheckSignal(); }
  bool SysopKey(std::uint8_t, bool) override { return true; }
  bool HangUpActs() const override { return false; }
  void BeforeNextHotkey(std::function<void()>) override {}
  void End(bool) override { idle_.Present(false); }
  std::uint64_t MillisecondsUntilDue() const override { return ~std::uint64_t{0}; }

 private:
  IdlePoint& idle_;
};

}  // namespace nimb::test
