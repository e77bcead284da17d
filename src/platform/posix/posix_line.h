// What the caller's line backends of the POSIX platform share: the kind of line, a base class
// that keeps the status word it last answered and lets the driver that chose the line hand its
// calls on, and the line helpers (the queue of received bytes, a nap on the line, the device's
// output queue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/descriptor_io.h"
#include "platform/serial_driver.h"

namespace nimb {

enum class LineKind { kNone, kDevice, kTelnet, kRawSocket, kStdio };

// Whose a line's descriptor is: the board's, handed down and never closed by the door, or the
// door's own (a connection it made), which it closes at its end.
enum class LineOwner { kBoard, kDoor };

namespace line_io {

// Bytes received and not yet taken by the door.
class ReceiveQueue {
 public:
  bool Empty() const { return head_ == bytes_.size(); }
  std::uint8_t Take();
  void Append(const std::uint8_t* bytes, std::size_t n);
  void Append(std::uint8_t byte) { Append(&byte, 1); }
  void Clear();

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;
};

}  // namespace line_io

class PosixLine : public SerialDriver {
 public:
  // True once the door was asked to end (a signal came): from then on the line reports no
  // carrier, and a blocked send or a wait for the line to drain gives up.
  using StopCheck = std::function<bool()>;

  virtual LineKind Kind() const = 0;

  // The status word as last answered, with data waiting kept current by Receive.
  std::uint16_t KeptStatus() const { return kept_; }

  // Lets a program the door starts inherit the line (the descriptor without close-on-exec and
  // in the blocking mode it was found in), or takes it back for the door.
  virtual void ShareWithProgram(bool /*shared*/) {}
  // The descriptor a program that keeps the line finds it on; -1 when the line is the standard
  // streams (or none is open).
  virtual int ProgramDescriptor() const { return -1; }

  // Looks at the line; the carrier is reported gone once the door was asked to end.
  std::uint16_t ReadStatus() final;
  // Public here, so that the driver that chose this line can hand its calls on.
  using SerialDriver::WaitUntilSent;
  using SerialDriver::WriteOut;

  // The next byte the caller sent (0 when none), keeping data-waiting current.
  std::uint8_t Receive() final;

  // Why the last Init answered 0, and the fix ("no such device; name ..."); empty after one
  // that opened the line.
  std::string InitFailure() const final { return initFailure_; }

 protected:
  explicit PosixLine(StopCheck stopped) : stopped_(std::move(stopped)) {}

  // The status word as the line is now.
  virtual std::uint16_t LookAtLine() = 0;
  bool Stopped() const { return stopped_ && stopped_(); }
  // Sets the data-waiting bit of the kept word at once (after a receive).
  void KeepDataWaiting(bool waiting);
  // Reads what the line holds into `received_` when it is empty.
  virtual void FillReceive() = 0;
  // A send's patience: it gives up for a signal or the door's blocked-send check.
  posix_io::WritePatience SendPatience(bool socket);
  // Init's answers: the line is open; or it is not, and why.
  std::uint16_t Opened() {
    initFailure_.clear();
    return kFossilSignature;
  }
  std::uint16_t Refused(std::string why) {
    initFailure_ = std::move(why);
    return 0;
  }

  line_io::ReceiveQueue received_;

 private:
  StopCheck stopped_;
  std::uint16_t kept_ = 0;
  std::string initFailure_;
};

namespace line_io {

// Sleeps up to `ms` in poll() on the descriptor with no events asked: a hang-up or error on
// it, or a signal, ends the nap early.
enum class Nap { kElapsed, kHungUp, kInterrupted };
Nap NapOnLine(int fd, int ms);

// Whether the other side is gone as poll() sees it: a hang-up or an error on `in` (asked for
// input, so that a socket's peer that shut down its sending side counts), or on `out`. Either
// may be -1. Nothing is read, so this holds even while received bytes wait unread.
bool OtherSideGone(int in, int out);

// How long WaitUntilSent naps between looks at the device's output queue.
inline constexpr int kDrainNapMs = 8;

// How long a drain has made no progress: the time since the device's output queue last
// shrank.
class DrainStall {
 public:
  // The milliseconds since the queue last shrank, given its size now.
  int Stalled(int queued);

 private:
  int last_ = -1;
  std::int64_t since_ = 0;
};

// Bytes the device (tty, socket or pipe) still holds for sending; 0 when it cannot tell.
int OutputQueued(int fd);

// Why a device would not open (errno of the open), with the fix, for InitFailure.
std::string DeviceOpenFailure(int error);
// What an open descriptor is, for a line that needs another sort: "a pipe", "a terminal".
std::string DescriptorSort(int fd);
// Why a descriptor handed down for a line of `kind` is none, with the fix ("descriptor 3 is not
// open in the door; the board must start the door with ...").
std::string NotOpenInTheDoor(int fd, LineKind kind);

}  // namespace line_io
}  // namespace nimb
