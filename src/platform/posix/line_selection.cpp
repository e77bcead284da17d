#include "platform/posix/line_selection.h"

#include <charconv>
#include <utility>

#include "platform/posix/stdio_line.h"
#include "platform/posix/telnet_line.h"
#include "platform/posix/tty_line.h"

namespace nimb {

namespace {

std::optional<int> DescriptorNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int fd = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return fd;
}

}  // namespace

std::string LineVariable(int port) {
  return "NIMB_COM" + std::to_string(port + 1);
}

std::optional<LineSetting> ParseLineSetting(std::string_view value) {
  if (value.empty()) return std::nullopt;
  if (value == "stdio") return LineSetting::Stdio();
  constexpr std::string_view kFd = "fd:";
  if (value.substr(0, kFd.size()) != kFd) return LineSetting::Device(std::string(value));
  std::string_view rest = value.substr(kFd.size());
  LineKind kind = LineKind::kTelnet;
  if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
    if (rest.substr(colon + 1) != "raw") return std::nullopt;
    kind = LineKind::kRawSocket;
    rest = rest.substr(0, colon);
  }
  const auto fd = DescriptorNumber(rest);
  if (!fd) return std::nullopt;
  return LineSetting::Socket(kind, *fd);
}

std::optional<LineSetting> LineSettingForPort(int port, const LineEnvLookup& env) {
  if (port < 0) return std::nullopt;
  if (env) {
    if (const auto value = env(LineVariable(port))) return ParseLineSetting(*value);
  }
  return LineSetting::Device("/dev/ttyS" + std::to_string(port));
}

std::unique_ptr<PosixLine> MakeLine(const LineSetting& setting, PosixLine::StopCheck stopped) {
  switch (setting.kind) {
    case LineKind::kDevice:
      return std::make_unique<TtyLine>(setting.path, std::move(stopped));
    case LineKind::kTelnet:
      return std::make_unique<TelnetLine>(setting.fd, TelnetLine::Protocol::kTelnet,
                                          std::move(stopped));
    case LineKind::kRawSocket:
      return std::make_unique<TelnetLine>(setting.fd, TelnetLine::Protocol::kRaw,
                                          std::move(stopped));
    case LineKind::kStdio:
      return std::make_unique<StdioLine>(std::move(stopped));
    case LineKind::kNone:
      break;
  }
  return nullptr;
}

PosixSerialDriver::PosixSerialDriver(LineEnvLookup env, PosixLine::StopCheck stopped)
    : env_(std::move(env)), stopped_(std::move(stopped)) {}

PosixSerialDriver::~PosixSerialDriver() {
  Deinit();
}

std::uint16_t PosixSerialDriver::Init(int port) {
  if (line_ && port == port_) {
    inUse_ = line_->Init(port) == kFossilSignature;
  } else {
    Deinit();
    line_.reset();
    port_ = -1;
    const auto setting = LineSettingForPort(port, env_);
    auto line = setting ? MakeLine(*setting, stopped_) : nullptr;
    if (line) line->SetBlockedSendCheck(blockedSendCheck());
    if (line && line->Init(port) == kFossilSignature) {
      line_ = std::move(line);
      port_ = port;
      inUse_ = true;
    }
  }
  Refresh();
  return inUse_ ? kFossilSignature : 0;
}

void PosixSerialDriver::SetBlockedSendCheck(BlockedSendCheck* check) {
  SerialDriver::SetBlockedSendCheck(check);
  if (line_) line_->SetBlockedSendCheck(check);
}

void PosixSerialDriver::Deinit() {
  if (line_) line_->Deinit();
  inUse_ = false;
  DropQueued();
  Refresh();
}

std::uint8_t PosixSerialDriver::Receive() {
  if (!line_) return 0;
  const std::uint8_t byte = line_->Receive();
  KeepStatus(line_->KeptStatus());
  return byte;
}

void PosixSerialDriver::SetDtr(bool raised) {
  if (!line_) return;
  line_->SetDtr(raised);
  Refresh();
}

void PosixSerialDriver::PurgeOutput() {
  DropQueued();
  if (line_) line_->PurgeOutput();
}

void PosixSerialDriver::Break(bool on) {
  if (line_) line_->Break(on);
}

int PosixSerialDriver::WaitDescriptor() const {
  return line_ ? line_->WaitDescriptor() : -1;
}

void PosixSerialDriver::ShareWithProgram(bool shared) {
  if (line_) line_->ShareWithProgram(shared);
}

int PosixSerialDriver::ProgramDescriptor() const {
  return line_ ? line_->ProgramDescriptor() : -1;
}

std::uint16_t PosixSerialDriver::ReadStatus() {
  return line_ ? line_->ReadStatus() : 0;
}

bool PosixSerialDriver::WaitUntilSent() {
  return !line_ || line_->WaitUntilSent();
}

void PosixSerialDriver::WriteOut(const std::uint8_t* bytes, std::size_t n) {
  if (line_) line_->WriteOut(bytes, n);
}

}  // namespace nimb
