// The caller on a serial or pty device. The device is put in raw mode with its speeds and flow
// control as found, and its settings are put back on Deinit. The carrier comes from the modem
// lines (DCD) where the device has them; a pty has none, and there the carrier is gone when
// the other side hung up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/posix_line.h"
#include "platform/posix/terminal_mode.h"

namespace nimb {

class TtyLine final : public PosixLine {
 public:
  explicit TtyLine(std::string path, StopCheck stopped = {});
  ~TtyLine() override;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  // Opens the device (the port index is not used: the path names the line).
  std::uint16_t Init(int port) override;
  void Deinit() override;
  // Lowers or raises DTR; a device without modem lines is hung up instead (our side closed),
  // and reports no carrier from then on.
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
  bool Carrier();
  bool CarrierFromModemLines(bool fresh);
  void CloseDevice();

  std::string path_;
  int fd_ = -1;
  TerminalMode mode_;
  bool modemLines_ = false;
  bool hungUp_ = false;
  bool cachedCarrier_ = false;
  long long modemLinesSeenNs_ = 0;
  bool haveSeenModemLines_ = false;
};

}  // namespace nimb
