// Input from both sides in one stream of PC key codes, and the door's heartbeat: every wait
// polls here, which runs the time-keeping and carrier watch, the sysop's hotkeys, the status
// line's page keys and the inactivity timeout.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "console/hotkey_table.h"
#include "door/look_schedule.h"
#include "support/short_str.h"
#include "terminal/comm_port.h"
#include "terminal/key_input.h"

namespace nimb {

class Clock;
class DoorLog;
class IdlePoint;
class Keyboard;
class OutputDevice;
class Speaker;
class StatusFiles;
class StatusLine;
class TimeKeeping;
struct DoorOptions;
struct DoorState;

inline constexpr std::size_t kTypeAheadLimit = 250;

class Input final : public KeyInput {
 public:
  // The two sides' keys, what a beat runs (the time-keeping, the hotkeys, the status line's
  // page keys) and where it waits; the options say what the caller's DEL is.
  struct Parts {
    DoorState& state;
    const DoorOptions& options;
    Keyboard& keyboard;
    Clock& clock;
    Speaker& speaker;
    CommPort& port;
    TimeKeeping& time;
    const HotkeyTable& hotkeys;
    OutputDevice& device;
    StatusLine& status;
    DoorLog& log;
    IdlePoint& idle;
    StatusFiles& files;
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
  // The speaker, while the sysop may be paged.
  void ToneOn(std::uint16_t hertz);
  void ToneOff();

  ShortStr LocalKeys;
  ShortStr RemoteKeys;
  bool RemotePairPending = false;
  bool LastKeyLocal = false;
  // Called with the whole minutes of inactivity; true disconnects the caller.
  std::function<bool(std::uint16_t minutes)> InactivityHandler;

 private:
  // A beat that hears the sysop alone: the time-keeping and carrier watch, every key of his
  // that has come (hotkeys run), the inactivity check; true when a key of his waits.
  bool LookAtSysop();
  // What every beat ends with: the inactivity check and the sysop's screen.
  void EndBeat();
  void PollKeyboard();
  // The sysop's keys, those held during a blocked send first.
  bool LocalKeyWaiting();
  std::uint8_t NextLocalKey();
  void PollLine();
  void HandleExtendedLocalKey(std::uint8_t scan);
  // Takes the caller's escape sequence on as far as its bytes have come: a cursor key, ESC
  // and the byte after it, or (once its patience has run out) ESC, or ESC and "[", as keys.
  // The door goes on meanwhile, so a caller who sends ESC [ and nothing more holds nothing.
  void ContinueEscape();
  // The caller's DEL is Backspace: NIMB_CALLER_DEL says so, or it is unset and the caller's
  // line is a client's connection (a socket, the standard streams).
  bool CallerDelIsBackspace();
  // How long the next byte of the pending escape sequence is waited for (ms).
  std::uint64_t EscapePatience() const;
  void CheckInactivity();
  // Puts a key back at the front of the type-ahead it came from.
  void PutBack(std::uint8_t key);
  bool TypeAheadWaiting() const { return !LocalKeys.empty() || !RemoteKeys.empty(); }
  // Keys taken in and not read, or a byte the line has taken in: what a look would find
  // without looking.
  bool KeptKeyWaiting() const {
    const CommPort& port = parts_.port;
    return TypeAheadWaiting() || !heldLocal_.empty() || (!port.LocalMode && port.ByteSeenWaiting());
  }
  // A look during output sees the line as it is now, unless a wait has just looked at it.
  void LookAtLineIfStale();
  // How long a wait for a key sleeps: the keys and the line wake it, and the time-keeping has
  // nothing to do before (a minute to charge, the inactivity check, a status field that
  // changes), at most a second. `hearingCaller`: the caller's pending escape sequence counts.
  std::uint32_t SleepMilliseconds(bool hearingCaller = true) const;

  // A caller's ESC, or ESC [, whose next byte has not come yet, and when its last byte came
  // (Clock::Milliseconds).
  struct PendingEscape {
    bool bracket;
    std::uint64_t since;
  };

  Parts parts_;
  LookSchedule looks_;
  // A sysop's key byte, and whether it came from an attached console.
  struct HeldKey {
    std::uint8_t byte;
    bool fromConsole;
  };
  std::deque<HeldKey> heldLocal_;
  // The sysop's key byte taken last came from an attached console.
  bool localFromConsole_ = false;
  std::optional<PendingEscape> escape_;
  // Runs once, before the next hotkey, during a WaitUntil.
  std::function<void()> beforeHotkey_;
};

}  // namespace nimb
