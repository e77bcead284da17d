// The caller's line as today's boards name it, in place of NIMB_COM<n>: on the door's command
// line (--line, the same forms as NIMB_COM<n>), or by the handle in DOOR32.SYS, whose kind the
// descriptor itself tells: a socket is a telnet line (raw with NIMB_TELNET=0), a terminal the
// device on that descriptor, a pipe on the standard input or output the stdio line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/posix/line_selection.h"

namespace nimb {

// The line `--line VALUE` names.
PortLine LineFromOption(std::string_view value);

// How DOOR32.SYS's socket is spoken to: telnet, or the bytes as they are.
enum class SocketProtocol { kTelnet, kRaw };

// NIMB_TELNET: `0` raw, `1` (or unset, or empty) telnet. Anything else is named through `note`
// and telnet kept.
SocketProtocol ReadTelnetSetting(const LineEnvLookup& env,
                                 const std::function<void(std::string_view)>& note);

// The line on the descriptor DOOR32.SYS names, as the descriptor is now: a handle that is not an
// open descriptor of a fitting sort gives no setting, and the problem says why, with the fix.
PortLine LineForHandle(int handle, SocketProtocol protocol);

// No line: the drop file says the caller sits at the board (DOOR32.SYS comm type 0).
PortLine LocalCallerLine();

}  // namespace nimb
