// mkboard --door32, --doorsys and --dorinfo: a board of today's kind, which gives the door only a
// drop file (DOOR32.SYS, the 52-line DOOR.SYS, or the 13-line DORINFO1.DEF) and no CONFIG.RA.
// The description's "caller" object names the values; every one left out takes its default:
//   name "John Doe", alias "Johnny", location "Springfield", security 100, minutes 60,
//   emulation "ansi" (or "avatar", "plain"), node 1, connection "local" (or "serial",
//   "telnet"), handle 0 (DOOR32.SYS: the line's descriptor), port 1 (the COM port of a remote
//   caller in the other two), baud 38400, screen_length 24, bbs "nimbtool board", sysop
//   "Sam Sysop".
#pragma once

#include <filesystem>
#include <string_view>

#include "record_codec.h"

namespace nimbtool {

enum class DropFileBoard { Door32, DoorSys, DorInfo };

// The text of the drop file for the description's caller.
std::string DropFileText(DropFileBoard kind, const Json& description);

// Writes the drop file into `dir` (made when missing), replacing one of its name.
void MakeDropFileBoard(const std::filesystem::path& dir, DropFileBoard kind,
                       const Json& description);

}  // namespace nimbtool
