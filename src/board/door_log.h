// The door log: events appended to the board's system log in the board's line format.
#pragma once

#include <string>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class BoardConfig;
class CallerRecord;
class DateTexts;
class Os;

class DoorLog {
 public:
  DoorLog(Os& os, const BoardConfig& board, const CallerRecord& caller, const DateTexts& dates)
      : os_(os), board_(board), caller_(caller), dates_(dates) {}

  // Appends one line; never fails towards its caller (a line that cannot be written is lost).
  void WriteDoorLog(std::string_view message);

  // The path the next line goes to: LogFileName upper-cased with the first "*N" replaced by the
  // node number; DoorDir + "NIMB.LOG" when the board names no log.
  ShortStr LogPath() const;
  // Whether the lines go to the board's own log: its configuration is loaded.
  bool BoardLogKnown() const;
  // The whole line for a message, without the line end.
  std::string FormatLine(std::string_view message) const;

 private:
  Os& os_;
  const BoardConfig& board_;
  const CallerRecord& caller_;
  const DateTexts& dates_;
};

}  // namespace nimb
