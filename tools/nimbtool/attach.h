// `nimbtool attach PATH`: the sysop's console of a door that runs elsewhere, in this terminal.
// Given a socket, the door's local screen (its status line included) is drawn here with the
// presenter of the door's own console, and the keys typed here are decoded as there and sent
// to the door, which takes them as keys of its local keyboard. Ctrl-] detaches; the door never
// sees it. Given a directory, each door's socket in it is listed with what the door is doing.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace nimbtool {

// The key that detaches: Ctrl-], a character no door's screen asks for.
inline constexpr std::uint8_t kDetachKey = 0x1D;

// Attaches to the socket at `path`, or lists the sockets of the directory at `path`; the last
// word ("Detached from node 2.") goes to `out`. Throws ConsoleError when it cannot.
void RunAttach(const std::string& path, std::ostream& out);

// One line per socket of `dir`: its name, the door's node and what the door is doing, or why it
// did not answer.
void ListConsoles(const std::string& dir, std::ostream& out);

}  // namespace nimbtool
