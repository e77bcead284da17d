// The door log: events appended to the board's system log in the board's line format.
#pragma once

#include <string>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class Door;

class DoorLog {
 public:
  explicit DoorLog(Door& door) : door_(door) {}

  // Appends one line; never fails towards its caller (a line that cannot be written is lost).
  void WriteDoorLog(std::string_view message);

  // The path the next line goes to: LogFileName upper-cased with the first "*N" replaced by the
  // node number; DoorDir + "NIMB.LOG" when the board names no log.
  ShortStr LogPath() const;
  // The whole line for a message, without the line end.
  std::string FormatLine(std::string_view message) const;

 private:
  Door& door_;
};

}  // namespace nimb
