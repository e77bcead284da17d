/*
 * Passes the line's operations on to the serial driver, and with the local port index does
 * nothing, InitPort then reporting success. Sending and the wait for drained output also ask for
 * the carrier, which PortStatus reports as gone once a termination signal is pending, so that a
 * wait on it ends.
 */
#include "terminal/comm_port.h"

#include "platform/os.h"
#include "platform/waits.h"

namespace nimb {

namespace {

constexpr std::uint32_t kBreakMilliseconds = 250;

}  // namespace

bool CommPort::InitPort() {
  if (!HasPort()) return true;
  return driver_.Init(CommPortIndex) == kFossilSignature;
}

void CommPort::DeinitPort() {
  if (HasPort()) driver_.Deinit();
}

std::uint16_t CommPort::PortStatus() {
  if (!HasPort()) return 0;
  const std::uint16_t status = driver_.Status();
  // Only the carrier bit is masked; data waiting and output empty are still reported.
  if (signal_ != 0) return static_cast<std::uint16_t>(status & ~kStatusCarrier);
  return status;
}

bool CommPort::ByteWaiting() {
  return HasPort() && (driver_.Status() & kStatusDataWaiting) != 0;
}

std::uint8_t CommPort::ReceiveByte() {
  return HasPort() ? driver_.Receive() : 0;
}

void CommPort::SendByte(std::uint8_t b) {
  if (Sending() && (driver_.Status() & kStatusCarrier)) driver_.Transmit(b);
}

void CommPort::WaitOutputDrained() {
  if (!HasPort()) return;
  for (;;) {
    const std::uint16_t status = PortStatus();
    if (!(status & kStatusCarrier) || (status & kStatusOutputEmpty)) return;
    // A caller who reads nothing: the door's own checks gave the wait up.
    if (!driver_.WaitDrained()) return;
  }
}

void CommPort::PurgeOutput() {
  if (!HasPort()) return;
  driver_.PurgeOutput();
  if (!SendBreak) return;
  driver_.Break(true);
  // The first wait gives the break its length, the second keeps the line quiet as long again:
  // about half a second in all.
  waits_.Delay(kBreakMilliseconds);
  driver_.Break(false);
  waits_.Delay(kBreakMilliseconds);
}

void CommPort::SetDtr(bool raise) {
  if (HasPort()) driver_.SetDtr(raise);
}

}  // namespace nimb
