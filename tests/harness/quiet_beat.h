// A beat of the heartbeat with no duties but the termination signal and the sysop's screen: no
// time-keeping, no hotkeys (every extended key of the sysop's is a key of the stream), no
// inactivity timeout. The key input of a test of what reads keys, without the door's console;
// RigBeat runs it until a rig with the console's parts hands it the door's heartbeat.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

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

// The beat a rig's key input runs: the quiet one, or the heartbeat given to Use.
class RigBeat final : public BeatDuties {
 public:
  explicit RigBeat(IdlePoint& idle) : quiet_(idle) {}

  void Use(BeatDuties& beat) { used_ = &beat; }

  void Begin() override { used_->Begin(); }
  void BeginSysopOnly() override { used_->BeginSysopOnly(); }
  bool SysopKey(std::uint8_t scan, bool fromConsole) override {
    return used_->SysopKey(scan, fromConsole);
  }
  bool HangUpActs() const override { return used_->HangUpActs(); }
  void BeforeNextHotkey(std::function<void()> action) override {
    used_->BeforeNextHotkey(std::move(action));
  }
  void End(bool keysWaiting) override { used_->End(keysWaiting); }
  std::uint64_t MillisecondsUntilDue() const override { return used_->MillisecondsUntilDue(); }

 private:
  QuietBeat quiet_;
  BeatDuties* used_ = &quiet_;
};

}  // namespace nimb::test
