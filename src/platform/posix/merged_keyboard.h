// The sysop's keyboard of a door with an attachable console: the keys of the sysop's terminal
// and those of every attached client in one stream, each with its own Shift state, so the door
// need not tell them apart. An extended key stays whole: its scan code follows its 0 from the
// same side. Each key read is told to the attached clients with where it came from, and the
// door may ask whether the byte read last came from a console.
#pragma once

#include <memory>

#include "platform/keyboard.h"
#include "platform/posix/console_server.h"

namespace nimb {

class MergedKeyboard final : public Keyboard {
 public:
  MergedKeyboard(std::unique_ptr<Keyboard> local, ConsoleServer& console);
  ~MergedKeyboard() override;
  MergedKeyboard(const MergedKeyboard&) = delete;
  MergedKeyboard& operator=(const MergedKeyboard&) = delete;

  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  // Scroll Lock as the local keyboard has it; Shift as the key read last came.
  std::uint8_t ShiftFlags() override;
  // Readable when the local keyboard's descriptor is, or the console's.
  int WaitDescriptor() const override { return wait_; }
  bool LastKeyFromConsole() const override { return fromConsole_; }

 private:
  std::unique_ptr<Keyboard> local_;
  ConsoleServer& console_;
  int wait_ = -1;  // epoll set of the two
  bool secondPending_ = false;
  std::uint8_t second_ = 0;
  std::uint8_t shift_ = 0;
  bool fromConsole_ = false;
};

}  // namespace nimb
