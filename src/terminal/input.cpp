/*
 * Gathers keys from the sysop's keyboard and the caller's line into two queues, which ReadKey
 * hands out as one stream of codes. InputPoll takes in at most one keystroke from each side and,
 * on the way, checks signals, time and inactivity, so code that waits must keep calling it.
 * Extended keys lie in the queues as a 0 and a scan code, and both halves must be read. The
 * stop-key methods build on the same queues and share the output device's StopKeys. Before the
 * door has started, only the local keyboard is read.
 */
#include "terminal/input.h"

#include "door/door.h"

namespace nimb {

namespace {

constexpr std::uint8_t kF1 = 59;
constexpr std::uint8_t kF7 = 65;
constexpr std::uint8_t kF8 = 66;
constexpr std::uint8_t kF9 = 67;
constexpr std::uint8_t kF10 = 68;
constexpr std::uint32_t kMillisecondsPerTick = 55;
constexpr std::uint16_t kIdleTicksPerMinute = 1092;
constexpr int kSecondBytePolls = 255;
constexpr int kEscapeChecks = 10;
constexpr std::uint32_t kEscapeCheckMilliseconds = 10;

// The caller's control keys that stand for extended keys (WordStar style).
std::uint8_t ControlKeyScan(std::uint8_t byte) {
  switch (byte) {
    case 1:
      return 's';  // Ctrl-Left
    case 3:
      return 'Q';  // PgDn
    case 6:
      return 't';  // Ctrl-Right
    case 7:
      return 'S';  // Del
    case 18:
      return 'I';  // PgUp
    case 22:
      return 'R';  // Ins
    case 127:
      return 'S';  // Del
    default:
      return 0;
  }
}

// ESC [ x: the cursor keys of an ANSI terminal.
std::uint8_t CursorKeyScan(std::uint8_t final) {
  switch (final) {
    case 'A':
      return 'H';  // Up
    case 'B':
      return 'P';  // Down
    case 'C':
      return 'M';  // Right
    case 'D':
      return 'K';  // Left
    case 'H':
      return 'G';  // Home
    case 'K':
      return 'O';  // End
    default:
      return 0;
  }
}

void AppendPair(ShortStr& keys, std::uint8_t first, std::uint8_t second) {
  keys.push_back(static_cast<char>(first));
  keys.push_back(static_cast<char>(second));
}

// The queue must not be empty; ReadKey makes sure of that before it calls.
std::uint8_t TakeFirst(ShortStr& keys) {
  const std::uint8_t key = keys.byte(0);
  keys = keys.view().substr(1);
  return key;
}

}  // namespace

bool Input::InputPoll() {
  if (!door_.DoorStarted) return door_.platform.keyboard.KeyWaiting();
  door_.CheckSignal();
  door_.Time.TimerTick();
  PollKeyboard();
  PollLine();
  const bool waiting = !LocalKeys.empty() || !RemoteKeys.empty();
  if (waiting) {
    // A key that waits unread counts as activity too. The reset comes before the inactivity check,
    // so a key that has just arrived still saves the call.
    IdleTicks = 0;
    IdleTicksChecked = 0;
  }
  CheckInactivity();
  return waiting;
}

void Input::PollKeyboard() {
  Keyboard& keyboard = door_.platform.keyboard;
  // The limit is checked before reading, so a key beyond it stays in the keyboard. A pair may go
  // over it by one: 249 codes grow to 251.
  if (!keyboard.KeyWaiting() || LocalKeys.size() >= kTypeAheadLimit) return;
  const std::uint8_t key = keyboard.ReadKey();
  if (key != 0) {
    LocalKeys.push_back(static_cast<char>(key));
    return;
  }
  HandleExtendedLocalKey(keyboard.ReadKey());
}

void Input::HandleExtendedLocalKey(std::uint8_t scan) {
  const bool pageKey = (scan >= kF1 && scan <= kF7) || scan == kF10;
  if (!pageKey) {
    const SysopKeyHandler* handler =
        scan < kSysopKeyCount && door_.SysopKeyTable[scan] ? &door_.SysopKeyTable[scan] : nullptr;
    if (handler && door_.HotkeysEnabled) {
      // The handler may poll for keys itself. With the hotkeys off, a second hotkey is queued as a
      // plain key instead of starting a handler inside this one, and with the stop keys cleared no
      // key can cut the handler's output short.
      door_.HotkeysEnabled = false;
      const ShortStr savedStopKeys = door_.Device.StopKeys;
      door_.Device.StopKeys.clear();
      (*handler)();
      door_.Device.StopKeys = savedStopKeys;
      door_.HotkeysEnabled = true;
    } else if (scan != kF8 && scan != kF9) {
      AppendPair(LocalKeys, 0, scan);
    }
  }
  // F1 (59) gives 11 and F10 (68) gives 20. F8 and F9 come here too, even after their handler has
  // run.
  if (scan >= kF1 && scan <= kF10) door_.Status.SetStatusLine(static_cast<std::uint8_t>(scan - 48));
}

void Input::PollLine() {
  CommPort& port = door_.Port;
  if (door_.LocalMode() || RemoteKeys.size() >= kTypeAheadLimit || !port.ByteWaiting()) return;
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
    TranslateEscape();
    return;
  }
  // Ctrl-C (3), for one, is queued as 0 and 'Q', just as PgDn from the local keyboard would be.
  if (const std::uint8_t scan = ControlKeyScan(byte)) {
    AppendPair(RemoteKeys, 0, scan);
  } else {
    RemoteKeys.push_back(static_cast<char>(byte));
  }
}

void Input::TranslateEscape() {
  CommPort& port = door_.Port;
  bool more = false;
  // Ten looks 10 ms apart: an Esc with nothing after it for about a tenth of a second is the Esc
  // key itself.
  for (int i = 0; i < kEscapeChecks && !more; ++i) {
    more = port.ByteWaiting();
    if (!more) door_.Delay(kEscapeCheckMilliseconds);
  }
  if (!more) {
    RemoteKeys.push_back('\x1B');
    return;
  }
  const std::uint8_t second = port.ReceiveByte();
  if (second != '[') {
    AppendPair(RemoteKeys, 27, second);
    return;
  }
  // The rest of the sequence: no time limit, but the carrier is still watched.
  while (!port.ByteWaiting()) {
    // InputPoll must not be called here: it would enter PollLine again and take the final byte as
    // a key of its own.
    door_.Time.TimerTick();
    door_.Idle(kMillisecondsPerTick);
  }
  const std::uint8_t final = port.ReceiveByte();
  if (const std::uint8_t scan = CursorKeyScan(final)) {
    AppendPair(RemoteKeys, 0, scan);
  } else {
    // An unknown sequence is passed on whole, as three plain keys: ESC [ Z gives 27, '[' and 'Z'.
    RemoteKeys.push_back('\x1B');
    AppendPair(RemoteKeys, '[', final);
  }
}

void Input::CheckInactivity() {
  // The cast keeps the difference right when the 16-bit count wraps: 100 after 65000 is 636 ticks.
  // The handler is asked at tick 1093 (1 minute), then at 2186 (2 minutes), and so on while no key
  // comes.
  if (static_cast<std::uint16_t>(IdleTicks - IdleTicksChecked) <= kIdleTicksPerMinute) return;
  IdleTicksChecked = IdleTicks;
  if (!InactivityHandler || !InactivityHandler(IdleTicks / kIdleTicksPerMinute)) return;
  door_.WriteDoorLog("Keyboard inactivity timeout. User disconnected.");
  door_.Port.SetDtr(false);
  door_.Exit(0);
}

std::uint8_t Input::ReadKey() {
  if (!door_.DoorStarted) {
    while (!door_.platform.keyboard.KeyWaiting()) door_.Idle(kMillisecondsPerTick);
    return door_.platform.keyboard.ReadKey();
  }
  while (!InputPoll()) door_.Idle(kMillisecondsPerTick);
  // Local keys go first, except between the halves of a remote pair: if the caller's 0 has been
  // read and the sysop then presses a key, the scan code still comes next. Otherwise the reader
  // would take the sysop's key for the scan code.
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
  while (InputPoll()) ReadKey();
}

std::uint8_t Input::WaitForKey(std::string_view keys) {
  for (;;) {
    std::uint8_t key = ReadKey();
    if (key == 0) ReadKey();  // an extended key counts as 0
    // A 0 in `keys` therefore accepts any extended key.
    if (keys.find(static_cast<char>(key)) != std::string_view::npos) return key;
  }
}

void Input::SetStopKeys(std::string_view keys) {
  door_.Device.StopKeys = keys;
  // What was written earlier goes out first, so the purge in WaitStop can drop only output of the
  // display that follows.
  if (!door_.LocalMode()) door_.Port.WaitOutputDrained();
}

void Input::PutBack(std::uint8_t key) {
  // Relies on LastKeyLocal, so it must follow the ReadKey that gave the key, with no other read
  // between.
  ShortStr& keys = LastKeyLocal ? LocalKeys : RemoteKeys;
  keys = ShortStr(std::string_view(reinterpret_cast<const char*>(&key), 1)) + keys;
}

bool Input::StopRequested() {
  ShortStr& stopKeys = door_.Device.StopKeys;
  // Without stop keys any waiting key counts, and it is not taken.
  if (stopKeys.empty()) return InputPoll();
  if (door_.Device.Stopped()) return true;
  if (!InputPoll()) return false;
  const std::uint8_t key = ReadKey();
  if (key == 0) {
    ReadKey();
    return false;
  }
  // A key that stops nothing has been read by now and is dropped; only a stop key goes back into
  // its queue.
  if (stopKeys.view().find(static_cast<char>(key)) == std::string_view::npos) return false;
  PutBack(key);
  return true;
}

void Input::PollStopKey() {
  if (StopRequested()) {
    ShortStr& stopKeys = door_.Device.StopKeys;
    stopKeys = ShortStr(std::string_view("\0", 1)) + stopKeys;
  }
}

std::uint8_t Input::WaitStop() {
  // The display waits for the caller's stop key; between looks the machine is given away.
  while (!StopRequested()) door_.Idle(kMillisecondsPerTick);
  const std::uint8_t key = ReadKey();
  if (!door_.LocalMode()) door_.Port.PurgeOutput();
  door_.Device.StopKeys.clear();
  return key;
}

void Input::Pause(std::uint16_t milliseconds) {
  if (!door_.DoorStarted) {
    door_.Delay(milliseconds);
    return;
  }
  // Rounded to the nearest tick of 55 ms: 1000 gives 18, while 27 or less gives 0 and returns
  // without a poll.
  const std::uint32_t ticks = (milliseconds + 27u) / 55u;
  Clock& clock = door_.platform.clock;
  const std::uint32_t start = clock.Ticks();
  // Counted as elapsed ticks, so a pause across midnight (the count starts again at 0) ends too.
  for (;;) {
    // Started 5 ticks before midnight and read at tick 3, this gives 8.
    const std::uint32_t elapsed = (clock.Ticks() + kTicksPerDay - start) % kTicksPerDay;
    if (elapsed >= ticks) return;
    InputPoll();
    const std::uint64_t remaining = ticks - elapsed;
    // Milliseconds for the remaining ticks, rounded up so that the wait does not end just short of
    // the tick. The product needs 64 bits: from 50 ticks on it exceeds 32.
    const auto wait =
        static_cast<std::uint32_t>((remaining * 86400000u + kTicksPerDay - 1) / kTicksPerDay);
    door_.Idle(std::min<std::uint32_t>(wait, kMillisecondsPerTick));
  }
}

void Input::ToneOn(std::uint16_t hertz) {
  if (door_.DoorStarted && !door_.Board.SysopAvailable()) return;
  door_.platform.speaker.ToneOn(hertz);
}

// Unlike ToneOn this asks nothing, so a tone can be ended even if the sysop has become unavailable
// meanwhile.
void Input::ToneOff() {
  door_.platform.speaker.ToneOff();
}

}  // namespace nimb
