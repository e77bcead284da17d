// The board's side of one call on the simulated platform, without a door: the test board written
// into the simulated drive and read as a door reads it at its start (the board's configuration,
// the caller's record and drop files, the language), with what those report through (the local
// console, the standard output, the sysop's notes, the door log) and the door's idle point.
#pragma once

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

class BoardRig {
 public:
  explicit BoardRig(PlatformParts own = {});
  BoardRig(const BoardRig&) = delete;
  BoardRig& operator=(const BoardRig&) = delete;

  // Writes the board and reads it: its configuration, the caller's record and drop files, the
  // language, the caller's terminal modes.
  void ReadBoard();

  ExitInfoRecord& Record() { return Caller.Record; }

  SimPlatform sim;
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
