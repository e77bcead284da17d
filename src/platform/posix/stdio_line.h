// The caller on the door's standard input and output (a terminal, pipes or a socket that the
// board started the door on). A terminal is put in raw mode, with speed and flow control as
// found, and set back on Deinit. The carrier lasts until the input ends or hangs up, or the
// output breaks (its reader gone): seen at the next look at the line, even while received keys
// wait unread, and ending a wait for the output to drain. Keys that came before the end can
// still be read.
#pragma once

#include <cstdint>

#include "platform/posix/posix_line.h"
#include "platform/posix/terminal_mode.h"

namespace nimb {

class StdioLine final : public PosixLine {
 public:
  explicit StdioLine(StopCheck stopped = {}) : StdioLine(0, 1, std::move(stopped)) {}
  // The caller on other descriptors than 0 and 1 (for tests).
  StdioLine(int in, int out, StopCheck stopped = {});
  ~StdioLine() override;
  StdioLine(const StdioLine&) = delete;
  StdioLine& operator=(const StdioLine&) = delete;

  // Answers 0 when the input or the output is not open.
  std::uint16_t Init(int port) override;
  // Releases the line: a terminal is set back as found, nothing is read, the descriptors stay
  // open; Init takes it again.
  void Deinit() override;
  // Lowering DTR ends the call as far as the door is concerned: no carrier from then on.
  void SetDtr(bool raised) override;
  void PurgeOutput() override;
  void Break(bool on) override;
  int WaitDescriptor() const override { return open_ ? in_ : -1; }
  LineKind Kind() const override { return LineKind::kStdio; }

 protected:
  std::uint16_t LookAtLine() override;
  bool WaitUntilSent() override;
  void WriteOut(const std::uint8_t* bytes, std::size_t n) override;

 private:
  void FillReceive() override;
  void EndInput();
  // Looks for the other side's end without reading; true once there is no carrier.
  bool Gone();

  int in_;
  int out_;
  bool open_ = false;
  bool lost_ = false;        // no carrier
  bool inputEnded_ = false;  // nothing more to read
  bool outIsSocket_ = false;
  TerminalMode inMode_;
  TerminalMode outMode_;
};

}  // namespace nimb
