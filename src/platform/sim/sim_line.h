// The caller's line in tests: what the door sent, what the caller types, a carrier that can
// drop at any moment, and a log of the driver calls.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/serial_driver.h"

namespace nimb {

class SimClock;

class SimLine final : public SerialDriver {
 public:
  explicit SimLine(SimClock* clock = nullptr) : clock_(clock) {}

  std::uint16_t Init(int port) override;
  void Deinit() override { calls.push_back("deinit"); }
  std::uint8_t Receive() override;
  void SetDtr(bool raised) override;
  void PurgeOutput() override;
  void Break(bool on) override;

  // What reached the caller, in order.
  std::string sent;
  // Bytes the caller has typed and the door has not read yet.
  std::deque<std::uint8_t> input;
  bool carrier = true;
  // What Init answers.
  std::uint16_t initAnswer = kFossilSignature;
  int initPort = -1;
  // Driver calls other than transmit and status, with the virtual time in ms when a clock is
  // given: "purge", "break on@1000", "break off@1250", "dtr 0", "init 1", "deinit".
  std::vector<std::string> calls;

  void Type(std::string_view bytes) {
    input.insert(input.end(), bytes.begin(), bytes.end());
    Refresh();
  }
  // The caller hangs up now; the door sees it at its next status request.
  void DropCarrier() {
    carrier = false;
    Refresh();
  }

 protected:
  std::uint16_t ReadStatus() override;
  void WaitUntilSent() override {}
  void WriteOut(const std::uint8_t* bytes, std::size_t n) override {
    if (carrier) sent.append(reinterpret_cast<const char*>(bytes), n);
  }

 private:
  std::string At() const;
  SimClock* clock_;
};

}  // namespace nimb
