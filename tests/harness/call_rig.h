// A call for the tests of what the caller and the sysop see, without a door: the board's side
// (BoardRig), the caller's line, the keys of both sides read through a beat with no duties
// (QuietBeat), screen control, the markup with its code sets (the board's commands recorded, not
// run), screen files, the output device and the line editor, wired as the door wires them.
// `RunCall(body)` starts the call as a door would for the caller (the board read, the line opened,
// the output device installed, the screen cleared), forgets what that sent, and runs the body;
// it answers the exit code of an end raised inside it.
#pragma once

#include <functional>
#include <string>

#include "console/default_notices.h"
#include "console/hotkey_table.h"
#include "console/paging_tone.h"
#include "door/input.h"
#include "harness/board_rig.h"
#include "harness/caller_mode.h"
#include "harness/quiet_beat.h"
#include "harness/recorded_commands.h"
#include "markup/backtick_codes.h"
#include "markup/control_codes.h"
#include "markup/data_codes.h"
#include "markup/filter_char.h"
#include "markup/markup_commands.h"
#include "markup/replay_screen.h"
#include "markup/screen_display.h"
#include "support/failures.h"
#include "terminal/comm_port.h"
#include "terminal/key_sources.h"
#include "terminal/line_editor.h"
#include "terminal/output_device.h"
#include "terminal/screen_control.h"
#include "terminal/terminal_state.h"

namespace nimb::test {

class CallRig : public BoardRig {
 public:
  explicit CallRig(CallerMode mode = CallerMode::Ansi, PlatformParts own = {})
      : CallRig(nullptr, mode, own) {}
  // On a test's simulated platform.
  explicit CallRig(SimPlatform& simulated, CallerMode mode = CallerMode::Ansi,
                   PlatformParts own = {})
      : CallRig(&simulated, mode, own) {}
  virtual ~CallRig() = default;

  void SetMode(CallerMode mode) { SetCallerMode(board, mode); }

  // The board read, the caller's line opened for a remote caller, the output device installed,
  // the screen cleared.
  virtual void Start();
  // Starts the call, forgets what the start sent, runs `body`; answers the code of an end
  // raised inside (DoorExit's, a run-time failure's number), else 0.
  int RunCall(const std::function<void(CallRig&)>& body);
  // What the caller received since the start, flushed.
  const std::string& Sent();
  bool LocalMode() const { return Port.LocalMode; }
  [[noreturn]] void Exit(int code) { EndDoor(code); }

  TerminalState Terminal;
  CommPort Port;
  KeySources KeySource;
  // The beat the key input runs: one with no duties unless a rig of the console gives it more.
  RigBeat Beat;
  PagingTone Tone;
  Input Keys;
  ScreenControl Screen;
  RecordedCommands CommandLines;
  ScreenDisplay Display;
  BacktickCodes Backticks;
  ControlCodes Controls;
  DataCodes Data;
  MarkupCommands CodeCommands;
  MarkupFilter Markup;
  ScreenReplay Replay;
  OutputDevice Device;
  LineEditor Editor;
  // For the chat forms: the notices they may show, the hotkeys they lift.
  CallerNotices Notices;
  HotkeyTable SysopKeyTable;

 protected:
  CallRig(SimPlatform* simulated, CallerMode mode, PlatformParts own);
};

}  // namespace nimb::test
