// The keys from both sides as the terminal layers and those above them read them: one stream of
// PC key codes (an extended key as 0 and then its scan code). The door's heartbeat implements
// it; every wait for a key goes through it, so the time limit, the carrier watch, the hotkeys
// and the inactivity timeout act during every wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nimb {

class KeyInput {
 public:
  // One beat of the heartbeat; true when a key is waiting.
  virtual bool InputPoll() = 0;
  // Waits for the next key code.
  virtual std::uint8_t ReadKey() = 0;
  // Reads and drops the keys that have arrived.
  virtual void FlushInput() = 0;
  // Reads keys until one is in `keys`; an extended key counts as 0.
  virtual std::uint8_t WaitForKey(std::string_view keys) = 0;
  // The keys that stop the current display; empty for none.
  virtual void SetStopKeys(std::string_view keys) = 0;
  // True when a stop key is waiting (it stays waiting) or the output was stopped.
  virtual bool StopRequested() = 0;
  // Waits for the stop key and takes it; the caller's unsent output is dropped.
  virtual std::uint8_t WaitStop() = 0;
  // The output device's look for a stop key before a byte of an abortable display.
  virtual void PollStopKey() = 0;
  // Whether the output device looks for a stop key (PollStopKey) before the next byte; the
  // bytes up to the next look go out as one run. By default before each byte.
  virtual bool StopLookDue() { return true; }
  // The beat after each chunk the output device wrote (`bytes` long): the heartbeat may answer
  // from what it saw last until enough output or time has gone by. True when it looked (the
  // sysop's screen is then brought up to date too).
  virtual bool PollAfterOutput(std::size_t bytes) = 0;
  // The responsive delay: polling all the while.
  virtual void Pause(std::uint16_t milliseconds) = 0;

 protected:
  ~KeyInput() = default;
};

}  // namespace nimb
