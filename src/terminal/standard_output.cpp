/*
 * Routes text to the output device once one is installed and, before that, to the local console
 * with a UTF-8 copy of each finished line on stderr. Text without a newline waits in pendingLine_
 * until a later write ends the line or Flush sends it.
 */
#include "terminal/standard_output.h"

#include "platform/os.h"
#include "support/cp437.h"
#include "terminal/console_emulator.h"
#include "terminal/output_device.h"

namespace nimb {

void StandardOutput::Write(std::string_view text) {
  if (device_) {
    device_->Write(text);
  } else {
    WriteBeforeDevice(text);
  }
}

void StandardOutput::WriteBeforeDevice(std::string_view text) {
  console_.Write(text);
  for (char c : text) {
    if (c == '\n') {
      os_.WriteDiagnostic(Cp437ToUtf8(pendingLine_));
      pendingLine_.clear();
    } else if (c != '\r') {
      pendingLine_ += c;
    }
  }
}

void StandardOutput::WriteAlert(std::string_view line) {
  WriteLine(line);
  // Until the device is installed every line reaches stderr anyway.
  if (Installed()) os_.WriteDiagnostic(Cp437ToUtf8(line));
}

void StandardOutput::Flush() {
  if (pendingLine_.empty()) return;
  os_.WriteDiagnostic(Cp437ToUtf8(pendingLine_));
  pendingLine_.clear();
}

}  // namespace nimb
