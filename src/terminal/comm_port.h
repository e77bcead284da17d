// The caller's line as the door uses it: the FOSSIL call set, with port 255 meaning a local
// caller (every operation then does nothing) and the carrier asked before every byte sent.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os.h"
#include "platform/serial_driver.h"

namespace nimb {

class Waits;

inline constexpr std::uint16_t kLocalPort = 255;

class CommPort {
 public:
  // The waits time the break of PurgeOutput.
  CommPort(SerialDriver& driver, Os& os, Waits& waits)
      : driver_(driver), signal_(os.PendingSignalFlag()), waits_(waits) {}

  std::uint16_t CommPortIndex = kLocalPort;
  bool LocalMode = false;
  // MODEM.RA: send a break after purging the output.
  bool SendBreak = false;

  void SetPortIndex(std::uint16_t n) { CommPortIndex = n; }
  // True when the driver answered for the port (or there is no port).
  bool InitPort();
  void DeinitPort();
  // The status word; no carrier once a termination signal has come.
  std::uint16_t PortStatus();
  bool CarrierPresent() { return (PortStatus() & kStatusCarrier) != 0; }
  bool ByteWaiting();
  // A byte waiting as the line was last seen, without asking it.
  bool ByteSeenWaiting() const { return HasPort() && driver_.DataSeenWaiting(); }
  std::uint8_t ReceiveByte();
  void SendByte(std::uint8_t b);
  void SendText(std::string_view s) {
    if (!s.empty() && Sending()) {
      driver_.TransmitWhileCarrier(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
  }
  // Until everything is sent or the carrier is gone; blocks, never spins.
  void WaitOutputDrained();
  void PurgeOutput();
  void SetDtr(bool raise);
  // Writes out what the driver collected (the door's idle points).
  void Flush() { driver_.Flush(); }
  // The status word, data waiting and carrier, from a look at the line now rather than from
  // what the driver saw last.
  void LookAtLine() {
    if (HasPort()) driver_.Refresh();
  }

  bool HasPort() const { return CommPortIndex != kLocalPort; }
  SerialDriver& Driver() { return driver_; }

 private:
  // Whether bytes may go out at all; the carrier is still asked for each one.
  bool Sending() const { return HasPort() && !LocalMode && signal_ == 0; }

  SerialDriver& driver_;
  // The termination signal that has come, or 0 (Os::PendingSignal).
  const volatile std::sig_atomic_t& signal_;
  Waits& waits_;
};

}  // namespace nimb
