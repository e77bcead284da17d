// What a beat of the door's heartbeat runs besides taking the keys of both sides: before it, the
// termination signal, the time-keeping and carrier watch and the end of a sysop's notice; as the
// sysop's extended keys are taken, the hotkeys and status pages; after it, the idle count (started
// again when keys wait), the inactivity timeout and the sysop's screen.
#pragma once

#include <cstdint>
#include <functional>

namespace nimb {

class HotkeyDispatch;
class IdlePoint;
class InactivityTimeout;
class StatusLine;
class TimeKeeping;

// What the key input asks of a beat; the door's Heartbeat, and in a test of the keys alone a
// beat with no duties.
class BeatDuties {
 public:
  // Before a beat that hears both sides.
  virtual void Begin() = 0;
  // Before a beat that hears the sysop alone (a notice's end waits for the next full beat).
  virtual void BeginSysopOnly() = 0;
  // The sysop's extended key `scan`, as it is taken; true when it is a key for the type-ahead.
  virtual bool SysopKey(std::uint8_t scan, bool fromConsole) = 0;
  // The hang-up key would act now.
  virtual bool HangUpActs() const = 0;
  // Runs once, before the next hotkey's handler starts; empty: nothing.
  virtual void BeforeNextHotkey(std::function<void()> action) = 0;
  // What every beat ends with; `keysWaiting`: the type-ahead holds keys.
  virtual void End(bool keysWaiting) = 0;
  // Milliseconds until a beat has something to do that no key brings.
  virtual std::uint64_t MillisecondsUntilDue() const = 0;

 protected:
  ~BeatDuties() = default;
};

class Heartbeat final : public BeatDuties {
 public:
  struct Parts {
    TimeKeeping& time;
    StatusLine& status;
    IdlePoint& idle;
    HotkeyDispatch& hotkeys;
    InactivityTimeout& inactivity;
  };
  explicit Heartbeat(const Parts& parts) : parts_(parts) {}

  void Begin() override;
  void BeginSysopOnly() override;
  bool SysopKey(std::uint8_t scan, bool fromConsole) override;
  bool HangUpActs() const override;
  void BeforeNextHotkey(std::function<void()> action) override;
  void End(bool keysWaiting) override;
  // A minute to charge, the inactivity check, a status field that changes with the clock, a
  // notice that goes.
  std::uint64_t MillisecondsUntilDue() const override;

 private:
  Parts parts_;
};

}  // namespace nimb
