// Which line is the caller's: NIMB_COM<n> for COM n (port index n - 1) names a device path,
// `fd:N` (an inherited socket spoken to in telnet), `fd:N:raw` (the socket without telnet),
// `stdio`, or `tcp:ADDR:PORT` (`:raw` after it without telnet: a board that waits for the door
// on a TCP port), the keywords in any letter case; unset, COM n is /dev/ttyS<n-1>. The door may
// be told of its line in another way (named_line.h), which then stands for every port.
// PosixSerialDriver is the one SerialDriver of a run: Init(port) picks the line of that port
// and hands every call on to it, says why when the line will not open, and translates for a
// UTF-8 caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/caller_charset.h"
#include "platform/posix/board_connection.h"
#include "platform/posix/posix_line.h"
#include "platform/posix/program_line.h"
#include "platform/serial_driver.h"

namespace nimb {

struct LineSetting {
  LineKind kind = LineKind::kNone;
  std::string path;  // kDevice opened by its path
  int fd = -1;       // kTelnet, kRawSocket, and kDevice handed down as a descriptor
  // kTelnet, kRawSocket: the board to connect to, in place of a descriptor.
  std::optional<BoardAddress> board;

  static LineSetting Device(std::string devicePath) {
    return {LineKind::kDevice, std::move(devicePath), -1, {}};
  }
  static LineSetting InheritedDevice(int deviceFd) { return {LineKind::kDevice, {}, deviceFd, {}}; }
  static LineSetting Socket(LineKind kind, int socketFd) { return {kind, {}, socketFd, {}}; }
  static LineSetting Connection(LineKind kind, BoardAddress address) {
    return {kind, {}, -1, std::move(address)};
  }
  static LineSetting Stdio() { return {LineKind::kStdio, {}, -1, {}}; }

  bool operator==(const LineSetting&) const = default;
};

using LineEnvLookup = std::function<std::optional<std::string>(std::string_view)>;

// The variable that names the line of port index `port` (0 = COM1): NIMB_COM1.
std::string LineVariable(int port);

// What a NIMB_COM<n> value says, or why it names no line.
struct ParsedLine {
  std::optional<LineSetting> setting;
  // When there is no setting: what is wrong with the value, and the form that works.
  std::string problem;
};

// Reads a NIMB_COM<n> value; malformed are: empty, `fd:` without a descriptor number, a negative
// or non-numeric one, an unknown suffix, `tcp:` without a numeric address and a port.
ParsedLine ParseLineValue(std::string_view value);
// The setting alone; nullopt when the value is malformed.
std::optional<LineSetting> ParseLineSetting(std::string_view value);

// The line of a port and where it came from, as the sysop set it up.
struct PortLine {
  // "NIMB_COM1=fd:3", or "NIMB_COM1 is not set, so COM1 is /dev/ttyS0".
  std::string origin;
  std::optional<LineSetting> setting;
  // Why there is no setting (a malformed value, a port that cannot be).
  std::string problem;
};

// The line of port index `port`: its NIMB_COM<n> setting, else /dev/ttyS<port>.
PortLine LineForPort(int port, const LineEnvLookup& env);
// Its setting alone; nullopt for a malformed setting or a negative port.
std::optional<LineSetting> LineSettingForPort(int port, const LineEnvLookup& env);

// The backend for a setting, not opened yet; null for LineKind::kNone. For a board to connect
// to, the connection is made first; null when it cannot be, and then `failure` says why.
std::unique_ptr<PosixLine> MakeLine(const LineSetting& setting, PosixLine::StopCheck stopped = {},
                                    std::string* failure = nullptr);

class PosixSerialDriver final : public SerialDriver, public ProgramLine {
 public:
  explicit PosixSerialDriver(LineEnvLookup env, PosixLine::StopCheck stopped = {});
  ~PosixSerialDriver() override;
  PosixSerialDriver(const PosixSerialDriver&) = delete;
  PosixSerialDriver& operator=(const PosixSerialDriver&) = delete;

  // From now on the caller's line is `line` whatever the port (the line the board named in its
  // drop file or on the command line), in place of NIMB_COM<n>.
  void NameLine(PortLine line) { named_ = std::move(line); }
  // A line that opens as the default of an unset NIMB_COM<n> (/dev/ttyS<n-1>) is named through
  // `note` once: on a board of today's the caller is seldom on a serial port.
  void SayWhenLineDefaults(std::function<void(std::string_view)> note) {
    defaultNote_ = std::move(note);
  }
  // The descriptors the settings name that were not open when the door started: a line on one
  // of them is not open, whatever file of the door's own has taken the number since.
  void KnowClosedAtStart(std::vector<int> descriptors) { closedAtStart_ = std::move(descriptors); }
  // The caller's character set; with UTF-8 the bytes the door sends and the keys it receives
  // are translated (caller_charset.h).
  void SetCharset(CallerCharset charset);

  // Opens the line that the environment (or NameLine) names for `port`; answers 0 when the
  // setting is malformed or the line cannot be opened. Asked again for the port that is open, it
  // answers kFossilSignature and keeps the line; asked for the port it released, it takes that line
  // back (the same socket, with its telnet state).
  std::uint16_t Init(int port) override;
  // After an Init that answered 0: the setting, its value and why it gave no line, with the
  // fix ("NIMB_COM1=fd:abc: not a descriptor number; ...").
  std::string InitFailure() const override { return initFailure_; }
  // Releases the line (for a program, or at the end): the line stops using its descriptors, and
  // one that the door inherited is never closed.
  void Deinit() override;
  std::uint8_t Receive() override;
  void SetDtr(bool raised) override;
  void PurgeOutput() override;
  void Break(bool on) override;
  int WaitDescriptor() const override;

  // The kind of the open line; kNone when none is open.
  LineKind Kind() const { return inUse_ ? line_->Kind() : LineKind::kNone; }
  // A telnet or raw socket, or the standard streams.
  bool ClientConnection() const override {
    const LineKind kind = Kind();
    return kind == LineKind::kTelnet || kind == LineKind::kRawSocket || kind == LineKind::kStdio;
  }
  // See PosixLine::ShareWithProgram.
  void ShareWithProgram(bool shared) override;
  int ProgramDescriptor() const override;

 protected:
  std::uint16_t ReadStatus() override;
  bool WaitUntilSent() override;
  void SetBlockedSendCheck(BlockedSendCheck* check) override;
  void WriteOut(const std::uint8_t* bytes, std::size_t n) override;

 private:
  // Takes what the line received through the UTF-8 translation until a key is complete or the
  // line holds no more.
  void TranslateReceived();
  std::uint16_t WithTranslatedKeys(std::uint16_t status) const;
  // The setting names a descriptor handed down that was not open at the start.
  bool ClosedAtStart(const LineSetting& setting) const;

  LineEnvLookup env_;
  PosixLine::StopCheck stopped_;
  std::optional<PortLine> named_;
  std::function<void(std::string_view)> defaultNote_;
  std::vector<int> closedAtStart_;
  std::unique_ptr<PosixLine> line_;  // the line of port_, in use or released
  int port_ = -1;
  bool inUse_ = false;
  std::string initFailure_;
  // For a UTF-8 caller: the translation both ways, and keys translated and not yet taken.
  std::unique_ptr<Utf8CallerOutput> utf8Output_;
  std::unique_ptr<Utf8CallerKeys> utf8Keys_;
  line_io::ReceiveQueue translatedKeys_;
};

}  // namespace nimb
