/*
 * Turns what the board or the command line says about the caller's line into a PortLine: where the
 * line came from, plus either a setting or a problem in words. Nothing is opened here; a handle is
 * only examined, and its file type decides the kind of line.
 */
#include "platform/posix/named_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "support/text.h"

namespace nimb {

PortLine LineFromOption(std::string_view value) {
  ParsedLine parsed = ParseLineValue(value);
  return {"--line " + std::string(value), std::move(parsed.setting), std::move(parsed.problem)};
}

SocketProtocol ReadTelnetSetting(const LineEnvLookup& env,
                                 const std::function<void(std::string_view)>& note) {
  // An empty lookup function counts as an unset variable; calling it would throw
  // std::bad_function_call.
  const auto value = env ? env("NIMB_TELNET") : std::nullopt;
  if (!value || value->empty() || *value == "1") return SocketProtocol::kTelnet;
  if (*value == "0") return SocketProtocol::kRaw;
  if (note) {
    // The value comes from the environment, so its control characters are made visible before it
    // is shown.
    note("NIMB_TELNET=" + VisibleControls(*value) +
         ": unknown value (known: 0 for a socket without telnet, 1); the door speaks telnet on "
         "the socket DOOR32.SYS names.");
  }
  return SocketProtocol::kTelnet;
}

PortLine LineForHandle(int handle, SocketProtocol protocol) {
  const std::string number = std::to_string(handle);
  PortLine line{"DOOR32.SYS names handle " + number, std::nullopt, {}};
  struct stat info {};
  // A negative handle is sorted out before fstat, and a closed one makes fstat fail; both give the
  // same problem text.
  if (handle < 0 || fstat(handle, &info) != 0) {
    line.problem = line_io::NotOpenInTheDoor(handle, LineKind::kTelnet);
  } else if (S_ISSOCK(info.st_mode)) {
    const LineKind kind =
        protocol == SocketProtocol::kTelnet ? LineKind::kTelnet : LineKind::kRawSocket;
    line.setting = LineSetting::Socket(kind, handle);
  } else if (isatty(handle)) {
    line.setting = LineSetting::InheritedDevice(handle);
  } else if (S_ISFIFO(info.st_mode) && (handle == STDIN_FILENO || handle == STDOUT_FILENO)) {
    // The stdio setting carries no descriptor, so handle 0 and handle 1 give the same line. A pipe
    // on another number, say 5, falls to the next branch and is refused.
    line.setting = LineSetting::Stdio();
  } else if (S_ISFIFO(info.st_mode)) {
    line.problem = "descriptor " + number +
                   " is a pipe; a pipe is the caller's line only as the door's standard input "
                   "and output (handle 0 or 1)";
  } else {
    line.problem = "descriptor " + number + " is " + line_io::DescriptorSort(handle) +
                   ", not a socket, a terminal or a pipe; the board must hand down the caller's "
                   "connection";
  }
  return line;
}

PortLine LocalCallerLine() {
  return {"DOOR32.SYS says the caller is local (comm type 0)", std::nullopt,
          "a local caller has no line"};
}

}  // namespace nimb
