// A board that waits for the door on a TCP port of its own (tcp:ADDR:PORT): its address, read
// from the setting, and the connection the door makes to it. The address is numeric (127.0.0.1,
// [::1]): a name lookup could not be bounded in time. Unlike a socket the board hands down, this
// one is the door's: it closes it at its end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nimb {

struct BoardAddress {
  std::string host;  // numeric, IPv4 or IPv6 (without the brackets)
  int port = 0;

  // How the sysop wrote it: 127.0.0.1:5000, [::1]:5000.
  std::string Text() const;
  bool operator==(const BoardAddress&) const = default;
};

// What the part of a setting after "tcp:" says: ADDR:PORT, or ADDR:PORT:raw for a connection
// without telnet.
struct ParsedBoardAddress {
  std::optional<BoardAddress> address;
  bool raw = false;
  // When there is no address: what is wrong, and the form that works.
  std::string problem;
};
ParsedBoardAddress ParseBoardAddress(std::string_view text);

// How long the door waits for the board to take the connection.
inline constexpr int kBoardConnectMs = 5000;

// The outcome of a connection to the board: the socket (non-blocking, close-on-exec), or -1 and
// why not, with the fix.
struct BoardConnection {
  int fd = -1;
  std::string failure;
};

// Connects within `timeoutMs`; waits in poll(), and gives up at once when `stopped` says the
// door was asked to end.
BoardConnection ConnectToBoard(const BoardAddress& address, int timeoutMs = kBoardConnectMs,
                               const std::function<bool()>& stopped = {});

}  // namespace nimb
