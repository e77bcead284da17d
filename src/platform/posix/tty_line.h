// The caller on a serial or pty device, opened by its path or inherited from the board as a
// descriptor (which the door never closes, and gives back in the blocking mode it found). The
// device is put in raw mode with its speeds and flow control as found, and its settings are put
// back on Deinit. The carrier comes from the modem lines (DCD) where the device has them; a pty
// has none, and there the carrier is gone when the other side hung up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/posix_line.h"
#include "platform/posix/terminal_mode.h"

namespace nimb {

class TtyLine final : public PosixLine {
 public:
  explicit TtyLine(std::string path, StopCheck stopped = {});
  // The device on a descriptor the board hands down.
  explicit TtyLine(int inheritedFd, StopCheck stopped = {});
  ~TtyLine() override;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  // Opens the device, or takes the inherited descriptor over (non-blocking, close-on-exec); the
  // port index is not used: the path or the descriptor names the line.
  std::uint16_t Init(int port) override;
  void Deinit() override;
  // Lowers or raises DTR; a device without modem lines is hung up instead (our side closed,
  // or for an inherited one no longer used), and reports no carrier from then on.
  void SetDtr(bool raised) override;
  void PurgeOutput() override;
  void Break(bool on) override;
  int WaitDescriptor() const override { return fd_; }
  LineKind Kind() const override { return LineKind::kDevice; }
  void ShareWithProgram(bool shared) override;
  int ProgramDescriptor() const override { return fd_; }

  // Whether the device answered for its modem lines (a pty does not).
  bool HasModemLines() const { return modemLines_; }

  // How often the modem lines are looked at, at most.
  static constexpr long kModemLinesEveryNs = 5'000'000;

 protected:
  std::uint16_t LookAtLine() override;
  bool WaitUntilSent() override;
  void WriteOut(const std::uint8_t* bytes, std::size_t n) override;

 private:
  void FillReceive() override;
  // Takes the descriptor over: the first step of Init.
  std::uint16_t Open();
  std::uint16_t TakeInherited();
  bool Carrier();
  bool CarrierFromModemLines(bool fresh);
  void CloseDevice();
  // Closes a device the door opened; an inherited one is only no longer used.
  void ReleaseDescriptor();

  std::string path_;
  int inheritedFd_ = -1;
  bool foundNonBlocking_ = false;  // an inherited descriptor's blocking mode, as handed down
  int fd_ = -1;                    // the descriptor in use; -1 while the line is not open
  TerminalMode mode_;
  bool modemLines_ = false;
  bool hungUp_ = false;
  bool cachedCarrier_ = false;
  long long modemLinesSeenNs_ = 0;
  bool haveSeenModemLines_ = false;
};

}  // namespace nimb
