// The board's side of one call on the simulated platform, without a door: the test board written
// into the simulated drive and read as a door reads it at its start (the board's configuration,
// the caller's record and drop files, the language), with what those report through (the local
// console, the standard output, the sysop's notes, the door log) and the door's idle point.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/date_texts.h"
#include "board/door_log.h"
#include "board/door_options.h"
#include "board/door_state.h"
#include "board/language_texts.h"
#include "board/node_lock.h"
#include "board/signal_watch.h"
#include "board/status_files.h"
#include "board/sysop_notes.h"
#include "door/idle_point.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"
#include "platform/platform.h"
#include "support/video_buffer.h"
#include "terminal/console_emulator.h"
#include "terminal/standard_output.h"

namespace nimb::test {

// A sysop's screen or keyboard of a test's own, in place of the simulated platform's.
struct PlatformParts {
  LocalScreen* screen = nullptr;
  Keyboard* keyboard = nullptr;
};

// Runs `run`; answers the code an end raised inside it gives the board (DoorExit's code, a
// run-time failure's number), or 0 when it returns.
int EndCode(const std::function<void()>& run);

class BoardRig {
 public:
  // On a simulated platform of its own.
  explicit BoardRig(PlatformParts own = {}) : BoardRig(nullptr, own) {}
  // On a test's simulated platform: its files, clock and line, for a second run beside another.
  explicit BoardRig(SimPlatform& simulated, PlatformParts own = {}) : BoardRig(&simulated, own) {}
  BoardRig(const BoardRig&) = delete;
  BoardRig& operator=(const BoardRig&) = delete;

  // Writes the board (then `files`, damaged ones over it, when given) and reads it: its
  // configuration, the caller's record and drop files, the language, the caller's terminal
  // modes.
  void ReadBoard(const std::function<void()>& files = {});

  // The shortcuts the door has.
  ExitInfoRecord& Record() { return Caller.Record; }
  std::uint8_t NodeNumber() const { return Caller.NodeNumber; }
  ShortStr LanguageText(TextNumber n) const { return Language.LanguageText(n); }
  void WriteDoorLog(std::string_view message) { Log.WriteDoorLog(message); }

 protected:
  // On `sim`, or on one of its own when null.
  BoardRig(SimPlatform* simulated, PlatformParts own);

 private:
  std::unique_ptr<SimPlatform> ownSim_;

 public:
  SimPlatform& sim;
  TestBoard board;
  // The simulated platform with the test's own parts in.
  Platform platform;

  DoorOptions Options;
  DoorState State;
  VideoBuffer Video;
  ConsoleEmulator Console;
  StandardOutput Out;
  SysopNotes Notes;
  NodeLock Node;
  BoardConfig Bbs;
  CallerRecord Caller;
  LanguageTexts Language;
  DateTexts Dates;
  DoorLog Log;
  StatusFiles Board;
  SignalWatch Signals;
  IdlePoint Wait;
};

}  // namespace nimb::test
