#include "door/input.h"

#include <algorithm>

#include "board/door_state.h"
#include "console/paging_tone.h"
#include "door/heartbeat.h"
#include "door/idle_point.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "support/scan_codes.h"
#include "terminal/comm_port.h"
#include "terminal/output_device.h"

namespace nimb {

namespace {

constexpr std::uint32_t kMillisecondsPerTick = 55;
// The longest a wait for a key sleeps: a carrier lost on a modem line wakes no wait.
constexpr std::uint32_t kLongestSleepMilliseconds = 1000;
// FlushInput drops at most this many keys: what has arrived, not a flood that goes on.
constexpr int kFlushLimit = 2 * static_cast<int>(kTypeAheadLimit);

}  // namespace

bool Input::InputPoll() {
  looks_.Looked();
  KeySources& sources = parts_.sources;
  if (!parts_.state.DoorStarted) return sources.LocalKeyboard().KeyWaiting();
  parts_.beat.Begin();
  PollKeyboard();
  sources.TakeCallerKey();
  parts_.beat.End(sources.TypeAheadWaiting());
  return sources.TypeAheadWaiting();
}

bool Input::LookAtSysop() {
  KeySources& sources = parts_.sources;
  parts_.beat.BeginSysopOnly();
  // All that has come: a hotkey behind another key acts now, not at the next look.
  while (!sources.LocalFull() && sources.LocalKeyWaiting()) PollKeyboard();
  parts_.beat.End(sources.TypeAheadWaiting());
  return !sources.LocalKeys.empty();
}

void Input::WaitUntil(std::uint64_t until, const std::function<void()>& beforeHotkey) {
  Clock& clock = parts_.clock;
  if (!parts_.state.DoorStarted) {
    const std::uint64_t now = clock.Milliseconds();
    parts_.idle.Delay(static_cast<std::uint32_t>(until > now ? until - now : 0));
    return;
  }
  parts_.beat.BeforeNextHotkey(beforeHotkey);
  struct Forget {
    BeatDuties& beat;
    ~Forget() { beat.BeforeNextHotkey(nullptr); }
  } forget{parts_.beat};
  // Every wait goes through an idle point at least once: both sides are brought up to date.
  for (;;) {
    LookAtSysop();
    const std::uint64_t wake = clock.Milliseconds() + SleepMilliseconds(false);
    parts_.idle.IdleOnUntil(parts_.sources.LocalKeyboard().WaitDescriptor(), std::min(until, wake));
    if (clock.Milliseconds() >= until) return;
  }
}

std::uint8_t Input::ReadSysopKey() {
  KeySources& sources = parts_.sources;
  Keyboard& keyboard = sources.LocalKeyboard();
  if (!parts_.state.DoorStarted) {
    while (!keyboard.KeyWaiting()) parts_.idle.Idle(kMillisecondsPerTick);
    return keyboard.ReadKey();
  }
  while (!LookAtSysop()) {
    parts_.idle.IdleOnUntil(keyboard.WaitDescriptor(),
                            parts_.clock.Milliseconds() + SleepMilliseconds(false));
  }
  LastKeyLocal = true;
  return sources.TakeLocal();
}

void Input::PollKeyboard() {
  KeySources& sources = parts_.sources;
  if (!sources.LocalKeyWaiting() || sources.LocalFull()) return;
  const std::optional<std::uint8_t> scan = sources.TakeLocalKey();
  if (scan && parts_.beat.SysopKey(*scan, sources.LocalFromConsole())) {
    sources.KeepExtended(*scan);
  }
}

bool Input::HoldKeysDuringSend() {
  KeySources& sources = parts_.sources;
  sources.HoldLocalKeys();
  // The hang-up key acts even now: the send is given up, and the key runs at the next poll.
  return parts_.beat.HangUpActs() && sources.HeldExtended(kScanAltH);
}

std::uint8_t Input::ReadKey() {
  KeySources& sources = parts_.sources;
  if (!parts_.state.DoorStarted) {
    Keyboard& keyboard = sources.LocalKeyboard();
    while (!keyboard.KeyWaiting()) parts_.idle.Idle(kMillisecondsPerTick);
    return keyboard.ReadKey();
  }
  while (!InputPoll()) parts_.idle.Idle(SleepMilliseconds());
  const KeySources::Key key = sources.TakeKey();
  LastKeyLocal = key.local;
  return key.code;
}

void Input::FlushInput() {
  for (int flushed = 0; flushed < kFlushLimit && InputPoll(); ++flushed) ReadKey();
}

std::uint8_t Input::WaitForKey(std::string_view keys) {
  for (;;) {
    std::uint8_t key = ReadKey();
    if (key == 0) ReadKey();  // an extended key counts as 0
    if (keys.find(static_cast<char>(key)) != std::string_view::npos) return key;
  }
}

void Input::SetStopKeys(std::string_view keys) {
  parts_.device.StopKeys = keys;
  // The first byte of the display is looked at for a stop key.
  looks_.LookNext();
  if (!parts_.port.LocalMode) parts_.port.WaitOutputDrained();
}

bool Input::StopRequested() {
  ShortStr& stopKeys = parts_.device.StopKeys;
  if (stopKeys.empty()) return InputPoll();
  if (parts_.device.Stopped()) return true;
  if (!InputPoll()) return false;
  const std::uint8_t key = ReadKey();
  if (key == 0) {
    ReadKey();
    return false;
  }
  if (stopKeys.view().find(static_cast<char>(key)) == std::string_view::npos) return false;
  parts_.sources.PutBack({key, LastKeyLocal});
  return true;
}

void Input::LookAtLineIfStale() {
  if (!looks_.LineSeenSinceLook()) parts_.port.LookAtLine();
}

bool Input::StopLookDue() {
  // A key seen at the last look is looked at before the next byte.
  return looks_.Due() || parts_.sources.KeptKeyWaiting();
}

bool Input::PollAfterOutput(std::size_t bytes) {
  looks_.CountOutput(bytes);
  if (!looks_.Due() && !parts_.sources.KeptKeyWaiting()) return false;
  const OutputDevice& device = parts_.device;
  if (!device.StopKeys.empty() && !device.Stopped()) {
    PollStopKey();
    return true;
  }
  LookAtLineIfStale();
  InputPoll();
  return true;
}

void Input::PollStopKey() {
  LookAtLineIfStale();
  if (StopRequested()) {
    ShortStr& stopKeys = parts_.device.StopKeys;
    stopKeys = ShortStr(std::string_view("\0", 1)) + stopKeys;
  }
}

std::uint8_t Input::WaitStop() {
  // The display waits for the caller's stop key; between looks the machine is given away.
  while (!StopRequested()) parts_.idle.Idle(SleepMilliseconds());
  const std::uint8_t key = ReadKey();
  if (!parts_.port.LocalMode) parts_.port.PurgeOutput();
  parts_.device.StopKeys.clear();
  return key;
}

void Input::Pause(std::uint16_t milliseconds) {
  if (!parts_.state.DoorStarted) {
    parts_.idle.Delay(milliseconds);
    return;
  }
  const std::uint32_t ticks = (milliseconds + 27u) / 55u;
  Clock& clock = parts_.clock;
  const std::uint32_t start = clock.Ticks();
  // Counted as elapsed ticks, so a pause across midnight (the count starts again at 0) ends too.
  for (;;) {
    const std::uint32_t elapsed = (clock.Ticks() + kTicksPerDay - start) % kTicksPerDay;
    if (elapsed >= ticks) return;
    InputPoll();
    const std::uint64_t remaining = ticks - elapsed;
    const auto wait =
        static_cast<std::uint32_t>((remaining * 86400000u + kTicksPerDay - 1) / kTicksPerDay);
    parts_.idle.Idle(std::min<std::uint32_t>(wait, kMillisecondsPerTick));
  }
}

bool Input::KeyWaitingBy(std::uint64_t deadline) {
  Clock& clock = parts_.clock;
  for (;;) {
    if (InputPoll()) return true;
    const std::uint64_t now = clock.Milliseconds();
    if (now >= deadline) return false;
    parts_.idle.Idle(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(SleepMilliseconds(), deadline - now)));
  }
}

std::uint32_t Input::SleepMilliseconds(bool hearingCaller) const {
  // A line found gone (the sysop's ALT-H lowered DTR) ends the door at the next beat, at once.
  CommPort& port = parts_.port;
  if (!port.LocalMode && !port.CarrierPresent()) return 0;
  std::uint64_t milliseconds = parts_.beat.MillisecondsUntilDue();
  // An unfinished escape sequence of the caller's becomes keys once its patience runs out.
  if (hearingCaller) {
    milliseconds = std::min(milliseconds, parts_.sources.MillisecondsUntilEscapeEnds());
  }
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(milliseconds, kLongestSleepMilliseconds));
}

void Input::ToneOn(std::uint16_t hertz) {
  parts_.tone.ToneOn(hertz);
}

void Input::ToneOff() {
  parts_.tone.ToneOff();
}

}  // namespace nimb
