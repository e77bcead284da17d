// Backends for what a machine does not have: no sysop terminal, no keyboard, no speaker, no line.
#pragma once

#include "platform/keyboard.h"
#include "platform/local_screen.h"
#include "platform/serial_driver.h"
#include "platform/silent_speaker.h"

namespace nimb {

class HeadlessScreen final : public LocalScreen {
 public:
  void Present(const VideoBuffer&, bool) override {}
  void Bell() override {}
};

class NoKeyboard final : public Keyboard {
 public:
  explicit NoKeyboard(std::uint8_t shiftFlags = 0) : shiftFlags_(shiftFlags) {}
  bool KeyWaiting() override { return false; }
  std::uint8_t ReadKey() override { return 0; }
  std::uint8_t ShiftFlags() override { return shiftFlags_; }

 private:
  std::uint8_t shiftFlags_;
};

// A driver that answers for no port.
class NoLine final : public SerialDriver {
 public:
  std::uint16_t Init(int) override { return 0; }
  std::string InitFailure() const override { return "this machine has no caller's line"; }
  void Deinit() override {}
  std::uint8_t Receive() override { return 0; }
  void SetDtr(bool) override {}
  void PurgeOutput() override { DropQueued(); }
  void Break(bool) override {}

 protected:
  std::uint16_t ReadStatus() override { return 0; }
  bool WaitUntilSent() override { return true; }
  void WriteOut(const std::uint8_t*, std::size_t) override {}
};

}  // namespace nimb
