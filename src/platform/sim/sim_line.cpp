#include "platform/sim/sim_line.h"

#include "platform/sim/sim_clock.h"

namespace nimb {

std::string SimLine::At() const {
  return clock_ ? "@" + std::to_string(clock_->ElapsedMilliseconds()) : "";
}

std::uint16_t SimLine::Init(int port) {
  initPort = port;
  calls.push_back("init " + std::to_string(port));
  Refresh();
  return initAnswer;
}

std::uint16_t SimLine::ReadStatus() {
  std::uint16_t status = kStatusOutputEmpty;
  if (carrier) status |= kStatusCarrier;
  if (!input.empty()) status |= kStatusDataWaiting;
  return status;
}

std::uint8_t SimLine::Receive() {
  if (input.empty()) return 0;
  const std::uint8_t byte = input.front();
  input.pop_front();
  Refresh();
  return byte;
}

void SimLine::SetDtr(bool raised) {
  calls.push_back(std::string("dtr ") + (raised ? "1" : "0") + At());
  if (!raised) carrier = false;
  Refresh();
}

void SimLine::PurgeOutput() {
  DropQueued();
  calls.push_back("purge" + At());
}

void SimLine::Break(bool on) {
  calls.push_back(std::string("break ") + (on ? "on" : "off") + At());
}

}  // namespace nimb
