// The caller's line in tests: what the door sent, what the caller types, a carrier that can
// drop at any moment, and a log of the driver calls. Like the real lines it answers the status
// from what it saw at its last look: bytes the caller types and a hang-up arrive at once but
// show only once the line is looked at again (Refresh, and every so many status requests), or
// when a Receive empties what the line had taken in.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/serial_driver.h"

namespace nimb {

class SimClock;

class SimLine final : public SerialDriver {
 public:
  // With a clock, bytes the caller typed end the clock's idle waits, as on a real line.
  explicit SimLine(SimClock* clock = nullptr);
  ~SimLine() override;
  SimLine(const SimLine&) = delete;
  SimLine& operator=(const SimLine&) = delete;

  std::uint16_t Init(int port) override;
  std::string InitFailure() const override {
    return initAnswer == kFossilSignature ? std::string() : initFailure;
  }
  void Deinit() override { calls.push_back("deinit"); }
  std::uint8_t Receive() override;
  void SetDtr(bool raised) override;
  void PurgeOutput() override;
  void Break(bool on) override;

  // What reached the caller, in order.
  std::string sent;
  // Bytes the caller has typed that the line has not taken in yet.
  std::deque<std::uint8_t> input;
  // The caller is there; what the line saw at its last look may differ.
  bool carrier = true;
  // The line's speed, with a clock: sending a byte takes this long of virtual time (0: none).
  std::uint32_t microsecondsPerByte = 0;
  // The caller reads nothing: a send blocks, in steps of half a second of virtual time, until
  // the caller reads again (the test clears this) or the door's blocked-send check gives up.
  bool readerStopped = false;
  // The line is a client's connection (a socket or the standard streams), not a device.
  bool clientConnection = false;
  bool ClientConnection() const override { return clientConnection; }
  // What Init answers, and what InitFailure says after it answered otherwise.
  std::uint16_t initAnswer = kFossilSignature;
  std::string initFailure;
  int initPort = -1;
  // Driver calls other than transmit and status, with the virtual time in ms when a clock is
  // given: "purge", "break on@1000", "break off@1250", "dtr 0", "init 1", "deinit".
  std::vector<std::string> calls;

  // The caller types; the door sees the bytes from the line's next look on.
  void Type(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
  // The caller hangs up now; the door sees it from the line's next look on.
  void DropCarrier() { carrier = false; }
  // Bytes typed and not read by the door yet, taken in by the line or not.
  std::size_t Unread() const { return takenIn_.size() + input.size(); }

 protected:
  std::uint16_t ReadStatus() override;
  bool WaitUntilSent() override;
  void WriteOut(const std::uint8_t* bytes, std::size_t n) override;

 private:
  std::string At() const;
  // Blocks while the caller reads nothing; false when the blocked-send check gave up.
  bool WaitForReader();
  void TakeIn();

  SimClock* clock_;
  std::deque<std::uint8_t> takenIn_;
  std::uint16_t seen_ = 0;
  std::uint64_t sendingMicroseconds_ = 0;  // of bytes sent, not yet a whole millisecond
};

}  // namespace nimb
