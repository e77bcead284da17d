// The FOSSIL driver's call set for the caller's line.
#pragma once

#include <cstdint>

namespace nimb {

inline constexpr std::uint16_t kFossilSignature = 0x1954;
inline constexpr std::uint16_t kStatusCarrier = 0x0080;
inline constexpr std::uint16_t kStatusDataWaiting = 0x0100;
inline constexpr std::uint16_t kStatusOutputEmpty = 0x4000;

class SerialDriver {
 public:
  virtual ~SerialDriver() = default;
  // Opens the line of port index `port` (0 = COM1); answers kFossilSignature when it works.
  virtual std::uint16_t Init(int port) = 0;
  virtual void Deinit() = 0;
  virtual std::uint16_t Status() = 0;
  virtual void Transmit(std::uint8_t byte) = 0;
  // Next received byte; only called when Status() says data is waiting.
  virtual std::uint8_t Receive() = 0;
  virtual void SetDtr(bool raised) = 0;
  virtual void PurgeOutput() = 0;
  virtual void Break(bool on) = 0;
  // Sends what the backend collected; called at every idle point.
  virtual void Flush() = 0;
  // Descriptor that becomes readable when the caller sends, for idle waits; -1 when none.
  virtual int WaitDescriptor() const { return -1; }
};

}  // namespace nimb
