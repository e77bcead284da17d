// The FOSSIL driver's call set for the caller's line. The door keeps the FOSSIL semantics (the
// status asked before every byte, bytes sent one at a time); this base class makes them cheap:
// the status word comes from state the backend keeps current, and sent bytes collect in a
// buffer that is written out when it fills, at every idle point and before output-empty is
// answered. Backends fill in the protected hooks.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace nimb {

inline constexpr std::uint16_t kFossilSignature = 0x1954;
inline constexpr std::uint16_t kStatusCarrier = 0x0080;
inline constexpr std::uint16_t kStatusDataWaiting = 0x0100;
inline constexpr std::uint16_t kStatusOutputEmpty = 0x4000;

// What may act while a send to the caller cannot go on (a caller who reads nothing): the line
// asks it now and then with how long the line has taken nothing; true gives the send up, and
// what was not sent is dropped.
class BlockedSendCheck {
 public:
  virtual bool GiveUpSending(int stalledMilliseconds) = 0;

 protected:
  ~BlockedSendCheck() = default;
};

class SerialDriver {
 public:
  virtual ~SerialDriver() = default;

  // Opens the line of port index `port` (0 = COM1); answers kFossilSignature when it works.
  virtual std::uint16_t Init(int port) = 0;
  // After an Init that answered anything else: why, in a line for the sysop that names the
  // setting, its value, the cause and the fix; empty when the backend cannot tell.
  virtual std::string InitFailure() const { return {}; }
  // Releases the line: on a normal end the board keeps it (a socket is not shut down).
  virtual void Deinit() = 0;

  // The line status word, answered from kept state: the backend looks at the line again every
  // kCallsPerRefresh calls or kBytesPerRefresh bytes sent (and may look at the modem lines no
  // more often than every few ms).
  // Output-empty is clear while bytes are queued here.
  std::uint16_t Status() {
    if (--callsUntilRefresh_ <= 0) Refresh();
    return pending_ > 0 ? static_cast<std::uint16_t>(status_ & ~kStatusOutputEmpty) : status_;
  }

  // Queues one byte for the caller.
  void Transmit(std::uint8_t byte) {
    buffer_[pending_++] = byte;
    if (pending_ == buffer_.size()) Flush();
  }

  // Queues bytes one at a time while the status says a carrier is present. The status is the
  // kept one, looked at again every kBytesPerRefresh bytes, so the bytes between two looks at
  // the line are taken as one run.
  void TransmitWhileCarrier(const std::uint8_t* bytes, std::size_t n) {
    if (n < bytesUntilRefresh_ && pending_ + n < buffer_.size()) {
      // What fits before the next look and into the buffer: the common case.
      bytesUntilRefresh_ -= n;
      if (status_ & kStatusCarrier) {
        std::uint8_t* to = buffer_.data() + pending_;
        pending_ += n;
        if (n > 8) {
          std::memcpy(to, bytes, n);
        } else {
          while (n-- > 0) *to++ = *bytes++;  // an echo or a short code: no call
        }
      }
      return;
    }
    TransmitInRuns(bytes, n);
  }

  // The next received byte; only called when Status() says data is waiting.
  virtual std::uint8_t Receive() = 0;
  virtual void SetDtr(bool raised) = 0;
  // Discards what was not sent yet, queued here or in the device.
  virtual void PurgeOutput() = 0;
  virtual void Break(bool on) = 0;

  // Writes out what was queued; called at every idle point. A send that would block waits in
  // poll(), which a hang-up or a signal ends (the rest is then dropped).
  void Flush() {
    if (pending_ == 0) return;
    WriteOut(buffer_.data(), pending_);
    pending_ = 0;
  }

  // Blocks until the line has sent everything or the carrier is gone (or a signal came);
  // then looks at the line again. No busy waiting. False when the blocked-send check gave the
  // wait up first.
  bool WaitDrained() {
    Flush();
    const bool drained = WaitUntilSent();
    Refresh();
    return drained;
  }

  // The check a blocked send asks (the door's); null for none.
  virtual void SetBlockedSendCheck(BlockedSendCheck* check) { blockedSendCheck_ = check; }

  // Descriptor that becomes readable when the caller sends, for idle waits; -1 when none.
  virtual int WaitDescriptor() const { return -1; }

  // True when the open line is a connection from a client program (a socket, or the standard
  // streams a board joined to one) rather than a terminal device (a serial port or a pty):
  // today's telnet and SSH clients send DEL (0x7F) for Backspace, where a device's terminal
  // keeps to the PC's key table, in which DEL is Delete.
  virtual bool ClientConnection() const { return false; }

  // Looks at the line now.
  void Refresh() {
    status_ = ReadStatus();
    callsUntilRefresh_ = kCallsPerRefresh;
    bytesUntilRefresh_ = kBytesPerRefresh;
  }

  // Data waiting as the line was seen at its last look; asking this is no status request.
  bool DataSeenWaiting() const { return (status_ & kStatusDataWaiting) != 0; }

 protected:
  static constexpr int kCallsPerRefresh = 256;
  static constexpr std::size_t kBytesPerRefresh = 8192;

  // The status word as the line is now (output-empty from the device's own output queue).
  virtual std::uint16_t ReadStatus() = 0;
  // Waits until the line has sent everything, the carrier is gone or a signal came (true), or
  // the blocked-send check gave the wait up (false).
  virtual bool WaitUntilSent() = 0;
  // Writes n bytes to the line (n > 0).
  virtual void WriteOut(const std::uint8_t* bytes, std::size_t n) = 0;
  void Queue(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
      const std::size_t room = std::min(n, buffer_.size() - pending_);
      std::memcpy(buffer_.data() + pending_, bytes, room);
      pending_ += room;
      bytes += room;
      n -= room;
      if (pending_ == buffer_.size()) Flush();
    }
  }

  // The bytes of TransmitWhileCarrier in runs between looks at the line.
  [[gnu::noinline]] void TransmitInRuns(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
      if (bytesUntilRefresh_ == 0) Refresh();
      const std::size_t run = std::min(n, bytesUntilRefresh_);
      bytesUntilRefresh_ -= run;
      if (status_ & kStatusCarrier) Queue(bytes, run);
      bytes += run;
      n -= run;
    }
  }

  // Asked while a send or a drain is blocked: true gives it up.
  bool GiveUpBlockedSend(int stalledMilliseconds) {
    return blockedSendCheck_ != nullptr && blockedSendCheck_->GiveUpSending(stalledMilliseconds);
  }
  BlockedSendCheck* blockedSendCheck() const { return blockedSendCheck_; }

  // Drops what is queued here (for PurgeOutput).
  void DropQueued() { pending_ = 0; }
  // Sets the kept status word at once (after a receive emptied the input, say).
  void KeepStatus(std::uint16_t status) { status_ = status; }

 private:
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pending_ = 0;
  std::uint16_t status_ = 0;
  int callsUntilRefresh_ = 0;
  std::size_t bytesUntilRefresh_ = 0;
  BlockedSendCheck* blockedSendCheck_ = nullptr;
};

}  // namespace nimb
