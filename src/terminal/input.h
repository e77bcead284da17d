// Input from both sides in one stream of PC key codes, and the door's heartbeat: every wait
// polls here, which runs the time-keeping and carrier watch, the sysop's hotkeys, the status
// line's page keys and the inactivity timeout.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class Door;

inline constexpr std::size_t kTypeAheadLimit = 250;

class Input {
 public:
  explicit Input(Door& door) : door_(door) {}

  // True when a key is waiting (the heartbeat).
  bool InputPoll();
  // Waits for the next key code (0 and then the scan code for an extended key).
  std::uint8_t ReadKey();
  void FlushInput();
  // Reads keys until one is in `keys`; an extended key counts as 0.
  std::uint8_t WaitForKey(std::string_view keys);
  void SetStopKeys(std::string_view keys);
  bool StopRequested();
  std::uint8_t WaitStop();
  // The output device's look for a stop key before each byte of an abortable display: a stop
  // key marks the output stopped and stays waiting to be read.
  void PollStopKey();
  // The responsive delay: counted in clock ticks, polling all the while.
  void Pause(std::uint16_t milliseconds);
  void ToneOn(std::uint16_t hertz);
  void ToneOff();

  ShortStr LocalKeys;
  ShortStr RemoteKeys;
  bool RemotePairPending = false;
  bool LastKeyLocal = false;
  std::uint16_t IdleTicks = 0;
  std::uint16_t IdleTicksChecked = 0;
  // Called with the whole minutes of inactivity; true disconnects the caller.
  std::function<bool(std::uint16_t minutes)> InactivityHandler;

 private:
  void PollKeyboard();
  void PollLine();
  void HandleExtendedLocalKey(std::uint8_t scan);
  void TranslateEscape();
  void CheckInactivity();
  // Puts a key back at the front of the type-ahead it came from.
  void PutBack(std::uint8_t key);

  Door& door_;
};

}  // namespace nimb
