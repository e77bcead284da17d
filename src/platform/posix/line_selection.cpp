/*
 * Turns the text that names a caller's line into a setting, the setting into a line object, and
 * drives that object as the serial port the door sees. The parser yields either a setting or a
 * problem in words, which Init passes on together with where the setting came from. The driver
 * holds at most one line at a time and forwards to it; without one its calls do nothing or return
 * a neutral value. With the UTF-8 charset, bytes pass through a translator each way, and the
 * data-waiting status then speaks of translated keys instead of raw bytes.
 */
#include "platform/posix/line_selection.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/posix/stdio_line.h"
#include "platform/posix/telnet_line.h"
#include "platform/posix/tty_line.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::string_view kLineForms = "a device, fd:N, fd:N:raw, stdio or tcp:ADDR:PORT";

// Checking the digits first rules out a minus sign, which from_chars would accept. A number too
// large for an int is refused through its error code.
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

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualIgnoringCase(text.substr(0, start.size()), start);
}

ParsedLine Malformed(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

}  // namespace

std::string LineVariable(int port) {
  return "NIMB_COM" + std::to_string(port + 1);
}

// The forms are tried in order and letter case does not matter in the keywords. Whatever is
// neither stdio, tcp: nor fd: is taken as a device path without looking whether it exists, so a
// misspelt keyword shows up only when the line is opened. "fd:3" gives telnet on descriptor 3,
// "FD:3:RAW" a raw socket on it.
ParsedLine ParseLineValue(std::string_view value) {
  if (value.empty()) return Malformed("empty; name the caller's line: " + std::string(kLineForms));
  if (EqualIgnoringCase(value, "stdio")) return {LineSetting::Stdio(), {}};
  constexpr std::string_view kTcp = "tcp:";
  if (StartsWithIgnoringCase(value, kTcp)) {
    ParsedBoardAddress parsed = ParseBoardAddress(value.substr(kTcp.size()));
    if (!parsed.address) return Malformed(std::move(parsed.problem));
    const LineKind kind = parsed.raw ? LineKind::kRawSocket : LineKind::kTelnet;
    return {LineSetting::Connection(kind, std::move(*parsed.address)), {}};
  }
  constexpr std::string_view kFd = "fd:";
  if (!StartsWithIgnoringCase(value, kFd)) return {LineSetting::Device(std::string(value)), {}};
  std::string_view rest = value.substr(kFd.size());
  LineKind kind = LineKind::kTelnet;
  if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
    // Everything after the first colon is the ending, so "3:raw:x" is refused as the ending
    // "raw:x".
    const std::string_view suffix = rest.substr(colon + 1);
    if (!EqualIgnoringCase(suffix, "raw")) {
      return Malformed("unknown ending \":" + std::string(suffix) +
                       "\"; fd:N is a telnet connection, fd:N:raw a socket without telnet");
    }
    kind = LineKind::kRawSocket;
    rest = rest.substr(0, colon);
  }
  const auto fd = DescriptorNumber(rest);
  if (!fd) {
    return Malformed(
        "not a descriptor number; fd:N takes the number of the socket the board leaves open, as "
        "in fd:3");
  }
  return {LineSetting::Socket(kind, *fd), {}};
}

std::optional<LineSetting> ParseLineSetting(std::string_view value) {
  return ParseLineValue(value).setting;
}

PortLine LineForPort(int port, const LineEnvLookup& env) {
  if (port < 0) return {"port index " + std::to_string(port), std::nullopt, "no such COM port"};
  const std::string variable = LineVariable(port);
  // A variable that is set but malformed does not fall back to the serial port: the result has no
  // setting and carries the problem. Only an unset variable gives the default, as port 0 then
  // gives NIMB_COM1 and /dev/ttyS0.
  if (const auto value = env ? env(variable) : std::nullopt) {
    ParsedLine parsed = ParseLineValue(*value);
    return {variable + "=" + *value, std::move(parsed.setting), std::move(parsed.problem)};
  }
  const std::string device = "/dev/ttyS" + std::to_string(port);
  return {variable + " is not set, so COM" + std::to_string(port + 1) + " is " + device,
          LineSetting::Device(device),
          {}};
}

std::optional<LineSetting> LineSettingForPort(int port, const LineEnvLookup& env) {
  return LineForPort(port, env).setting;
}

std::unique_ptr<PosixLine> MakeLine(const LineSetting& setting, PosixLine::StopCheck stopped,
                                    std::string* failure) {
  const auto protocol = setting.kind == LineKind::kTelnet ? TelnetLine::Protocol::kTelnet
                                                          : TelnetLine::Protocol::kRaw;
  switch (setting.kind) {
    case LineKind::kDevice:
      if (setting.path.empty()) return std::make_unique<TtyLine>(setting.fd, std::move(stopped));
      return std::make_unique<TtyLine>(setting.path, std::move(stopped));
    case LineKind::kTelnet:
    case LineKind::kRawSocket: {
      if (!setting.board) return std::make_unique<TelnetLine>(setting.fd, protocol, stopped);
      // The stop check is passed on without being moved here, because the line made from the
      // connection needs it again below.
      BoardConnection connection = ConnectToBoard(*setting.board, kBoardConnectMs, stopped);
      if (connection.fd < 0) {
        if (failure != nullptr) *failure = std::move(connection.failure);
        return nullptr;
      }
      return std::make_unique<TelnetLine>(connection.fd, protocol, std::move(stopped),
                                          LineOwner::kDoor);
    }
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

// Both translators exist or neither does, so the other methods test just the one they use. Keys
// translated under the former charset are thrown away.
void PosixSerialDriver::SetCharset(CallerCharset charset) {
  if (charset == CallerCharset::kUtf8) {
    utf8Output_ = std::make_unique<Utf8CallerOutput>();
    utf8Keys_ = std::make_unique<Utf8CallerKeys>();
  } else {
    utf8Output_.reset();
    utf8Keys_.reset();
  }
  translatedKeys_.Clear();
}

std::uint16_t PosixSerialDriver::Init(int port) {
  // A named line wins over the port's variable and its default, whatever port is asked for.
  const PortLine chosen = named_ ? *named_ : LineForPort(port, env_);
  std::string failure;
  // The same port again reuses the line object as it is, without making it anew from the setting.
  // If that fails the object and the port number stay, so a further Init tries the same line
  // again.
  if (line_ && port == port_) {
    inUse_ = line_->Init(port) == kFossilSignature;
    if (!inUse_) failure = line_->InitFailure();
  } else {
    // The old line is shut down and destroyed before the new one is made, and line_ is filled only
    // once the new one has answered with the signature. A failed Init for another port thus leaves
    // no line at all.
    Deinit();
    line_.reset();
    port_ = -1;
    std::string notMade;
    // A descriptor that was not open at the start may since have been given to a file of the
    // door's own, so its number must not be used as the caller's line.
    const bool closed = chosen.setting && ClosedAtStart(*chosen.setting);
    if (closed) notMade = line_io::NotOpenInTheDoor(chosen.setting->fd, chosen.setting->kind);
    auto line = chosen.setting && !closed ? MakeLine(*chosen.setting, stopped_, &notMade) : nullptr;
    if (line) line->SetBlockedSendCheck(blockedSendCheck());
    if (line && line->Init(port) == kFossilSignature) {
      line_ = std::move(line);
      port_ = port;
      inUse_ = true;
    } else {
      // The most specific reason wins: the line's own, then why it could not be made, then what
      // was wrong with the setting.
      failure = line ? line->InitFailure() : !notMade.empty() ? notMade : chosen.problem;
    }
  }
  // Whatever a program sent or took meanwhile, the translation starts afresh.
  if (inUse_ && utf8Output_) {
    utf8Output_->Reset();
    utf8Keys_->Reset();
    translatedKeys_.Clear();
  }
  if (failure.empty()) failure = "the line did not open";
  initFailure_ = inUse_ ? std::string() : chosen.origin + ": " + failure;
  if (inUse_ && defaultNote_ && !named_ && env_ && !env_(LineVariable(port))) {
    defaultNote_(chosen.origin +
                 ": the caller's line is that serial port; a board that joins the caller to the "
                 "door's standard streams passes --line stdio.");
    // Clearing the callback keeps a later Init from repeating the note.
    defaultNote_ = nullptr;
  }
  Refresh();
  return inUse_ ? kFossilSignature : 0;
}

bool PosixSerialDriver::ClosedAtStart(const LineSetting& setting) const {
  // Only a bare descriptor number depends on what was open at the start; a path or a board's
  // address is opened by the door itself.
  const bool inherited = setting.fd >= 0 && !setting.board && setting.path.empty();
  return inherited && std::find(closedAtStart_.begin(), closedAtStart_.end(), setting.fd) !=
                          closedAtStart_.end();
}

void PosixSerialDriver::SetBlockedSendCheck(BlockedSendCheck* check) {
  // The base class keeps the check for lines made later, which Init hands it to, and the present
  // line gets it at once.
  SerialDriver::SetBlockedSendCheck(check);
  if (line_) line_->SetBlockedSendCheck(check);
}

// The line object is kept, so that Init on the same port can start it again.
void PosixSerialDriver::Deinit() {
  if (line_) line_->Deinit();
  inUse_ = false;
  DropQueued();
  Refresh();
}

std::uint8_t PosixSerialDriver::Receive() {
  if (!line_) return 0;
  if (!utf8Keys_) {
    const std::uint8_t byte = line_->Receive();
    KeepStatus(line_->KeptStatus());
    return byte;
  }
  TranslateReceived();
  const std::uint8_t byte = translatedKeys_.Empty() ? 0 : translatedKeys_.Take();
  // Translating once more after the key is taken lets the kept status say whether another key
  // follows.
  TranslateReceived();
  KeepStatus(WithTranslatedKeys(line_->KeptStatus()));
  return byte;
}

void PosixSerialDriver::TranslateReceived() {
  // A bound, so that a flood of bytes that make no key cannot hold the door here.
  constexpr int kMostBytes = 4096;
  for (int taken = 0; translatedKeys_.Empty() && taken < kMostBytes &&
                      (line_->KeptStatus() & kStatusDataWaiting) != 0;
       ++taken) {
    // Feed gives nothing until a character is complete, so a two-byte character takes two turns of
    // the loop. The loop stops at the first key and leaves later bytes in the line.
    if (const auto key = utf8Keys_->Feed(line_->Receive())) translatedKeys_.Append(*key);
  }
}

// Data is waiting when a translated key is; the bytes of a character not yet complete are not
// a key.
std::uint16_t PosixSerialDriver::WithTranslatedKeys(std::uint16_t status) const {
  return static_cast<std::uint16_t>(translatedKeys_.Empty() ? status & ~kStatusDataWaiting
                                                            : status | kStatusDataWaiting);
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
  if (!line_) return 0;
  const std::uint16_t status = line_->ReadStatus();
  if (!utf8Keys_) return status;
  // Bytes that have come are translated before the answer, so a complete key counts as waiting and
  // half a character does not.
  TranslateReceived();
  return WithTranslatedKeys(status);
}

bool PosixSerialDriver::WaitUntilSent() {
  // Without a line nothing is left to send, which counts as sent.
  return !line_ || line_->WaitUntilSent();
}

void PosixSerialDriver::WriteOut(const std::uint8_t* bytes, std::size_t n) {
  if (!line_) return;
  if (!utf8Output_) {
    line_->WriteOut(bytes, n);
    return;
  }
  const std::string_view translated = utf8Output_->Translate(bytes, n);
  // The translation may be empty although bytes came in, and then the line is not called.
  if (!translated.empty()) {
    line_->WriteOut(reinterpret_cast<const std::uint8_t*>(translated.data()), translated.size());
  }
}

}  // namespace nimb
