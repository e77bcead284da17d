#include "door/input.h"

#include <algorithm>
#include <utility>

#include "board/door_log.h"
#include "board/door_options.h"
#include "board/door_state.h"
#include "board/status_files.h"
#include "console/status_line.h"
#include "console/time_keeping.h"
#include "door/idle_point.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "support/failures.h"
#include "support/scan_codes.h"
#include "terminal/comm_port.h"
#include "terminal/output_device.h"

namespace nimb {

namespace {

constexpr std::uint32_t kMillisecondsPerTick = 55;
// The longest a wait for a key sleeps: a carrier lost on a modem line wakes no wait.
constexpr std::uint32_t kLongestSleepMilliseconds = 1000;
constexpr std::uint16_t kIdleTicksPerMinute = 1092;
constexpr int kSecondBytePolls = 255;
// How long the byte after a caller's ESC is waited for before the ESC is a key of its own.
constexpr std::uint64_t kEscapeAloneMilliseconds = 100;
// How long the byte after a caller's ESC [ is waited for: about a second.
constexpr std::uint64_t kSequenceMilliseconds = 1000;
// FlushInput drops at most this many keys: what has arrived, not a flood that goes on.
constexpr int kFlushLimit = 2 * static_cast<int>(kTypeAheadLimit);

constexpr std::uint8_t kCallerDel = 127;
constexpr std::uint8_t kBackspaceKey = 8;

// The caller's control keys that stand for extended keys (WordStar style).
std::uint8_t ControlKeyScan(std::uint8_t byte) {
  switch (byte) {
    case 1:
      return kScanCtrlLeft;
    case 3:
      return kScanPageDown;
    case 6:
      return kScanCtrlRight;
    case 7:
    case kCallerDel:
      return kScanDelete;
    case 18:
      return kScanPageUp;
    case 22:
      return kScanInsert;
    default:
      return 0;
  }
}

// ESC [ x: the cursor keys of an ANSI terminal.
std::uint8_t CursorKeyScan(std::uint8_t final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'K':
      return kScanEnd;
    default:
      return 0;
  }
}

void AppendPair(ShortStr& keys, std::uint8_t first, std::uint8_t second) {
  keys.push_back(static_cast<char>(first));
  keys.push_back(static_cast<char>(second));
}

std::uint8_t TakeFirst(ShortStr& keys) {
  const std::uint8_t key = keys.byte(0);
  keys = keys.view().substr(1);
  return key;
}

}  // namespace

bool Input::InputPoll() {
  looks_.Looked();
  if (!parts_.state.DoorStarted) return parts_.keyboard.KeyWaiting();
  parts_.idle.CheckSignal();
  parts_.time.TimerTick();
  parts_.status.EndNoticeWhenDue();
  PollKeyboard();
  PollLine();
  EndBeat();
  return TypeAheadWaiting();
}

bool Input::LookAtSysop() {
  parts_.idle.CheckSignal();
  parts_.time.TimerTick();
  // All that has come: a hotkey behind another key acts now, not at the next look.
  while (LocalKeys.size() < kTypeAheadLimit && LocalKeyWaiting()) PollKeyboard();
  EndBeat();
  return !LocalKeys.empty();
}

void Input::EndBeat() {
  if (TypeAheadWaiting()) parts_.time.ResetIdle();
  CheckInactivity();
  // The sysop's screen follows at its own pace also while keys keep coming and the door never
  // waits (a caller's flood): the sysop sees what the keys did.
  parts_.idle.Present(false);
}

void Input::WaitUntil(std::uint64_t until, const std::function<void()>& beforeHotkey) {
  Clock& clock = parts_.clock;
  if (!parts_.state.DoorStarted) {
    const std::uint64_t now = clock.Milliseconds();
    parts_.idle.Delay(static_cast<std::uint32_t>(until > now ? until - now : 0));
    return;
  }
  beforeHotkey_ = beforeHotkey;
  struct Forget {
    std::function<void()>& action;
    ~Forget() { action = nullptr; }
  } forget{beforeHotkey_};
  // Every wait goes through an idle point at least once: both sides are brought up to date.
  for (;;) {
    LookAtSysop();
    const std::uint64_t wake = clock.Milliseconds() + SleepMilliseconds(false);
    parts_.idle.IdleOnUntil(parts_.keyboard.WaitDescriptor(), std::min(until, wake));
    if (clock.Milliseconds() >= until) return;
  }
}

std::uint8_t Input::ReadSysopKey() {
  if (!parts_.state.DoorStarted) {
    while (!parts_.keyboard.KeyWaiting()) parts_.idle.Idle(kMillisecondsPerTick);
    return parts_.keyboard.ReadKey();
  }
  while (!LookAtSysop()) {
    parts_.idle.IdleOnUntil(parts_.keyboard.WaitDescriptor(),
                            parts_.clock.Milliseconds() + SleepMilliseconds(false));
  }
  LastKeyLocal = true;
  return TakeFirst(LocalKeys);
}

void Input::PollKeyboard() {
  if (!LocalKeyWaiting() || LocalKeys.size() >= kTypeAheadLimit) return;
  const std::uint8_t key = NextLocalKey();
  if (key != 0) {
    LocalKeys.push_back(static_cast<char>(key));
    return;
  }
  HandleExtendedLocalKey(NextLocalKey());
}

bool Input::LocalKeyWaiting() {
  return !heldLocal_.empty() || parts_.keyboard.KeyWaiting();
}

std::uint8_t Input::NextLocalKey() {
  if (heldLocal_.empty()) {
    const std::uint8_t key = parts_.keyboard.ReadKey();
    localFromConsole_ = parts_.keyboard.LastKeyFromConsole();
    return key;
  }
  const HeldKey key = heldLocal_.front();
  heldLocal_.pop_front();
  localFromConsole_ = key.fromConsole;
  return key.byte;
}

bool Input::HoldKeysDuringSend() {
  Keyboard& keyboard = parts_.keyboard;
  while (heldLocal_.size() + 1 < kTypeAheadLimit && keyboard.KeyWaiting()) {
    const std::uint8_t key = keyboard.ReadKey();
    heldLocal_.push_back({key, keyboard.LastKeyFromConsole()});
    if (key == 0) heldLocal_.push_back({keyboard.ReadKey(), keyboard.LastKeyFromConsole()});
  }
  // The hang-up key acts even now: the send is given up, and the key runs at the next poll.
  if (!parts_.state.HotkeysEnabled || !parts_.hotkeys[kScanAltH]) return false;
  for (std::size_t i = 0; i < heldLocal_.size(); i += heldLocal_[i].byte == 0 ? 2 : 1) {
    if (heldLocal_[i].byte == 0 && i + 1 < heldLocal_.size() &&
        heldLocal_[i + 1].byte == kScanAltH) {
      return true;
    }
  }
  return false;
}

void Input::HandleExtendedLocalKey(std::uint8_t scan) {
  const bool pageKey = (scan >= kScanF1 && scan <= kScanF7) || scan == kScanF10;
  if (!pageKey) {
    const SysopKeyHandler* handler =
        scan < kSysopKeyCount && parts_.hotkeys[scan] ? &parts_.hotkeys[scan] : nullptr;
    DoorState& state = parts_.state;
    if (handler && state.HotkeysEnabled) {
      if (beforeHotkey_) std::exchange(beforeHotkey_, nullptr)();
      state.HotkeysEnabled = false;
      state.HotkeyFromConsole = localFromConsole_;
      const ShortStr savedStopKeys = parts_.device.StopKeys;
      parts_.device.StopKeys.clear();
      (*handler)();
      parts_.device.StopKeys = savedStopKeys;
      state.HotkeyFromConsole = false;
      state.HotkeysEnabled = true;
    } else if (scan != kScanF8 && scan != kScanF9) {
      AppendPair(LocalKeys, 0, scan);
    }
  }
  // F1 to F10 show status pages 1 to 10, drawn again when already shown.
  if (scan >= kScanF1 && scan <= kScanF10) {
    parts_.status.SetStatusLine(static_cast<StatusPage>(scan - kScanF1 + 1), StatusRedraw::Forced);
  }
}

void Input::PollLine() {
  CommPort& port = parts_.port;
  if (port.LocalMode || RemoteKeys.size() >= kTypeAheadLimit) return;
  if (escape_) {
    ContinueEscape();
    return;
  }
  if (!port.ByteWaiting()) return;
  const std::uint8_t byte = port.ReceiveByte();
  if (byte == 0) {
    // A doorway-style extended key: its scan code follows at once, or the 0 is dropped.
    for (int i = 0; i < kSecondBytePolls; ++i) {
      if (port.ByteWaiting()) {
        AppendPair(RemoteKeys, 0, port.ReceiveByte());
        return;
      }
    }
    return;
  }
  if (byte == 27) {
    escape_ = PendingEscape{false, parts_.clock.Milliseconds()};
    ContinueEscape();
    return;
  }
  if (byte == kCallerDel && CallerDelIsBackspace()) {
    RemoteKeys.push_back(static_cast<char>(kBackspaceKey));
    return;
  }
  if (const std::uint8_t scan = ControlKeyScan(byte)) {
    AppendPair(RemoteKeys, 0, scan);
  } else {
    RemoteKeys.push_back(static_cast<char>(byte));
  }
}

bool Input::CallerDelIsBackspace() {
  switch (parts_.options.CallerDel) {
    case CallerDelKey::Backspace:
      return true;
    case CallerDelKey::Delete:
      return false;
    case CallerDelKey::ByLine:
      break;
  }
  return parts_.port.Driver().ClientConnection();
}

void Input::ContinueEscape() {
  CommPort& port = parts_.port;
  if (!port.ByteWaiting()) {
    const std::uint64_t waited = parts_.clock.Milliseconds() - escape_->since;
    if (waited < EscapePatience()) return;
    // Nothing more came: ESC is a key, and so is the "[" after it.
    RemoteKeys.push_back('\x1B');
    if (escape_->bracket) RemoteKeys.push_back('[');
    escape_.reset();
    return;
  }
  const std::uint8_t next = port.ReceiveByte();
  if (!escape_->bracket && next == '[') {
    escape_ = PendingEscape{true, parts_.clock.Milliseconds()};
    ContinueEscape();
    return;
  }
  const bool bracket = escape_->bracket;
  escape_.reset();
  if (!bracket) {
    AppendPair(RemoteKeys, 27, next);
  } else if (const std::uint8_t scan = CursorKeyScan(next)) {
    AppendPair(RemoteKeys, 0, scan);
  } else {
    RemoteKeys.push_back('\x1B');
    AppendPair(RemoteKeys, '[', next);
  }
}

std::uint64_t Input::EscapePatience() const {
  return escape_ && escape_->bracket ? kSequenceMilliseconds : kEscapeAloneMilliseconds;
}

void Input::CheckInactivity() {
  TimeKeeping& time = parts_.time;
  if (static_cast<std::uint16_t>(time.IdleTicks - time.IdleTicksChecked) <= kIdleTicksPerMinute) {
    return;
  }
  time.IdleTicksChecked = time.IdleTicks;
  if (!InactivityHandler || !InactivityHandler(time.IdleTicks / kIdleTicksPerMinute)) return;
  parts_.log.WriteDoorLog("Keyboard inactivity timeout. User disconnected.");
  parts_.port.SetDtr(false);
  EndDoor(0);
}

std::uint8_t Input::ReadKey() {
  if (!parts_.state.DoorStarted) {
    while (!parts_.keyboard.KeyWaiting()) parts_.idle.Idle(kMillisecondsPerTick);
    return parts_.keyboard.ReadKey();
  }
  while (!InputPoll()) parts_.idle.Idle(SleepMilliseconds());
  if ((RemotePairPending && !RemoteKeys.empty()) || LocalKeys.empty()) {
    RemotePairPending = false;
    const std::uint8_t key = TakeFirst(RemoteKeys);
    if (key == 0 && !RemoteKeys.empty()) RemotePairPending = true;
    LastKeyLocal = false;
    return key;
  }
  LastKeyLocal = true;
  return TakeFirst(LocalKeys);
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

void Input::PutBack(std::uint8_t key) {
  ShortStr& keys = LastKeyLocal ? LocalKeys : RemoteKeys;
  keys = ShortStr(std::string_view(reinterpret_cast<const char*>(&key), 1)) + keys;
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
  PutBack(key);
  return true;
}

void Input::LookAtLineIfStale() {
  if (!looks_.LineSeenSinceLook()) parts_.port.LookAtLine();
}

bool Input::StopLookDue() {
  // A key seen at the last look is looked at before the next byte.
  return looks_.Due() || KeptKeyWaiting();
}

bool Input::PollAfterOutput(std::size_t bytes) {
  looks_.CountOutput(bytes);
  if (!looks_.Due() && !KeptKeyWaiting()) return false;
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
  const std::uint64_t ticks = parts_.time.TicksUntilDue();
  std::uint64_t milliseconds = (ticks * 86400000u + kTicksPerDay - 1) / kTicksPerDay;
  // A notice of the sysop's goes when its time is up.
  milliseconds = std::min(milliseconds, parts_.status.MillisecondsUntilNoticeEnds());
  // An unfinished escape sequence of the caller's becomes keys once its patience runs out.
  if (hearingCaller && escape_) {
    const std::uint64_t waited = parts_.clock.Milliseconds() - escape_->since;
    milliseconds = std::min(milliseconds, EscapePatience() - std::min(waited, EscapePatience()));
  }
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(milliseconds, kLongestSleepMilliseconds));
}

void Input::ToneOn(std::uint16_t hertz) {
  if (parts_.state.DoorStarted && !parts_.files.SysopAvailable()) return;
  parts_.speaker.ToneOn(hertz);
}

void Input::ToneOff() {
  parts_.speaker.ToneOff();
}

}  // namespace nimb
