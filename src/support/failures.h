// How the door ends: DoorExit from anywhere with the exit code, RuntimeFailure for an
// input/output failure with its number and place. Only the run loop catches them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/source_place.h"

namespace nimb {

struct DoorExit {
  int code = 0;
  // Raised by the write-back when no record was ever loaded: the shut-down stops there.
  bool noRecordLoaded = false;
  // The door could not start (no board, a file or the line it cannot use): the shut-down writes
  // no record back and logs no call, and the board hears of a failure.
  bool startFailed = false;
};

// The exit code of a start that fails, whatever stopped it; no run-time failure uses it.
inline constexpr int kExitStartFailed = 1;

// Ends the door from anywhere with the exit code.
[[noreturn]] inline void EndDoor(int code) {
  throw DoorExit{code};
}

// Ends a start that cannot go on, once its message has been shown.
[[noreturn]] inline void FailStart() {
  throw DoorExit{kExitStartFailed, false, true};
}

class RuntimeFailure : public std::runtime_error {
 public:
  RuntimeFailure(int number, SourcePlace where = SourcePlace::Here());
  // With a plain line for the sysop that names what failed and why ("ZOMB.LOG in /srv/door:
  // permission denied").
  RuntimeFailure(int number, std::string cause, SourcePlace where = SourcePlace::Here());

  int number() const { return number_; }
  // The failing place as segment and offset: a number for the source module and its line.
  std::uint16_t segment() const { return segment_; }
  std::uint16_t offset() const { return offset_; }
  // "1A2B:0042", as the door log shows it.
  std::string place() const;
  // Source file and line, for the sysop's diagnostics.
  const std::string& source() const { return source_; }
  // What failed, for the sysop; empty when nothing more is known than the number.
  const std::string& cause() const { return cause_; }

 private:
  int number_;
  std::uint16_t segment_;
  std::uint16_t offset_;
  std::string source_;
  std::string cause_;
};

// The module number of a source file: a 16-bit hash of its name below src/.
std::uint16_t ModuleSegment(std::string_view sourceFile);

}  // namespace nimb
