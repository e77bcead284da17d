// Input from both sides in one stream of PC key codes, and the door's heartbeat: every wait
// polls here, and each poll is a beat (Heartbeat) around the keys taken from both sides
// (KeySources); the stop keys of a display are looked for on the look schedule.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "door/look_schedule.h"
#include "terminal/key_input.h"
#include "terminal/key_sources.h"

namespace nimb {

class Clock;
class CommPort;
class BeatDuties;
class IdlePoint;
class OutputDevice;
class PagingTone;
struct DoorState;

class Input final : public KeyInput {
 public:
  // The keys of both sides, what a beat runs, the display's stop keys and the caller's line
  // they drain and purge, the clock and the waits between beats; the page's tone.
  struct Parts {
    const DoorState& state;
    KeySources& sources;
    BeatDuties& beat;
    OutputDevice& device;
    CommPort& port;
    Clock& clock;
    IdlePoint& idle;
    PagingTone& tone;
  };
  explicit Input(const Parts& parts) : parts_(parts), looks_(parts.clock, parts.idle) {}

  bool InputPoll() override;
  std::uint8_t ReadKey() override;
  void FlushInput() override;
  std::uint8_t WaitForKey(std::string_view keys) override;
  void SetStopKeys(std::string_view keys) override;
  bool StopRequested() override;
  std::uint8_t WaitStop() override;
  void PollStopKey() override;
  // During output the keys and the line are looked at on the look schedule.
  bool StopLookDue() override;
  bool PollAfterOutput(std::size_t bytes) override;
  void Pause(std::uint16_t milliseconds) override;
  // Beats until a key is waiting (true) or the clock reaches `deadline`
  // (Clock::Milliseconds; false), sleeping between them as a wait for a key does.
  bool KeyWaitingBy(std::uint64_t deadline);
  // A wait until the clock's Milliseconds reach `until` that hears the sysop alone (the page's
  // frames): his keys are taken in and his hotkeys act at once, the time and the carrier are
  // watched, and the caller's keys stay on the line for the next InputPoll. A key that is no
  // hotkey waits in the type-ahead. `beforeHotkey` runs before the first hotkey does (the
  // frame's tone stops, as a hotkey may take its time).
  void WaitUntil(std::uint64_t until, const std::function<void()>& beforeHotkey = {});
  // The sysop's next key alone, waited for as every key is (the time, the carrier and the
  // hotkeys watched); the caller's keys stay on the line meanwhile.
  std::uint8_t ReadSysopKey();
  // While a send to the caller is blocked: the sysop's keys are taken from the keyboard and
  // held for the next poll (the type-ahead they go to), and true when the hang-up key is among
  // them.
  bool HoldKeysDuringSend();
  // The page's tone (PagingTone), for door programs that sound it where they wait.
  void ToneOn(std::uint16_t hertz);
  void ToneOff();

  // The side the key read last came from.
  bool LastKeyLocal = false;

 private:
  // A beat that hears the sysop alone: the time-keeping and carrier watch, every key of his
  // that has come (hotkeys run), the inactivity check; true when a key of his waits.
  bool LookAtSysop();
  // Takes the sysop's next key, acting on an extended one.
  void PollKeyboard();
  // A look during output sees the line as it is now, unless a wait has just looked at it.
  void LookAtLineIfStale();
  // How long a wait for a key sleeps: the keys and the line wake it, and the beat has nothing
  // to do before, at most a second. `hearingCaller`: the caller's pending escape sequence
  // counts.
  std::uint32_t SleepMilliseconds(bool hearingCaller = true) const;

  Parts parts_;
  LookSchedule looks_;
};

}  // namespace nimb
