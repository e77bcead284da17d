// A connection to a door's sysop console, as `nimbtool attach` makes it: to a socket whose other
// end runs as this user (one planted by another user would read the sysop's keys), greeted in
// this wire version and welcomed by the door.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/console_wire.h"

namespace nimbtool {

class ConsoleClient {
 public:
  // Connects to the socket at `path` and waits at most `patienceMs` for the door's welcome;
  // throws ConsoleError, with a line for the user, when the socket does not answer, another
  // user than `user` listens there, or the door refuses.
  ConsoleClient(const std::string& path, uid_t user, int patienceMs);
  ~ConsoleClient();
  ConsoleClient(const ConsoleClient&) = delete;
  ConsoleClient& operator=(const ConsoleClient&) = delete;

  int Descriptor() const { return fd_; }
  const nimb::console_wire::Welcome& Welcome() const { return welcome_; }

  // Reads what the door has sent, without waiting; false once it has closed.
  bool Receive();
  std::optional<nimb::console_wire::Message> Next() { return reader_.Next(); }
  // Sends all of `bytes`; false once the door has closed.
  bool Send(std::string_view bytes);

 private:
  // The first message, within the patience.
  nimb::console_wire::Message FirstMessage(int patienceMs);
  [[noreturn]] void Fail(const std::string& what);

  std::string path_;
  int fd_ = -1;
  nimb::console_wire::MessageReader reader_;
  nimb::console_wire::Welcome welcome_;
};

}  // namespace nimbtool
