// The door: one object per run that owns the framework's subsystems and wires them together.
// Its constructor is the framework's module initialisation; DoorStart starts the framework, and
// Run drives a door program to its end and runs the shut-down exactly once. Each subsystem is
// given, at construction, the collaborators it uses; only this layer sees them all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
#include "console/command_expander.h"
#include "console/default_notices.h"
#include "console/external_command.h"
#include "console/hotkey_dispatch.h"
#include "console/hotkey_table.h"
#include "console/inactivity_timeout.h"
#include "console/line_keys.h"
#include "console/lock_out_key.h"
#include "console/macro_keys.h"
#include "console/paging_keys.h"
#include "console/paging_tone.h"
#include "console/program_handover.h"
#include "console/program_permission.h"
#include "console/status_line.h"
#include "console/sysop_shell.h"
#include "console/time_keeping.h"
#include "console/time_security_keys.h"
#include "door/heartbeat.h"
#include "door/idle_point.h"
#include "door/input.h"
#include "door/send_guard.h"
#include "markup/backtick_codes.h"
#include "markup/control_codes.h"
#include "markup/data_codes.h"
#include "markup/filter_char.h"
#include "markup/markup_commands.h"
#include "markup/replay_screen.h"
#include "markup/screen_display.h"
#include "platform/platform.h"
#include "support/failures.h"
#include "support/short_str.h"
#include "support/video_buffer.h"
#include "terminal/comm_port.h"
#include "terminal/console_emulator.h"
#include "terminal/key_sources.h"
#include "terminal/line_editor.h"
#include "terminal/output_device.h"
#include "terminal/screen_control.h"
#include "terminal/standard_output.h"
#include "terminal/terminal_state.h"

namespace nimb {

// What DESQview detection found; on this platform there is never a DESQview.
struct Multitasker {
  std::uint16_t VideoSegment = 0xB800;
  bool DesqviewPresent = false;
  std::uint16_t DesqviewVersion = 0;
};

// Run-time failure numbers for what escapes as a C++ exception.
inline constexpr int kFailureOutOfMemory = 203;
inline constexpr int kFailureUnexpected = 217;

class Door {
 public:
  explicit Door(Platform& platform);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  Platform& platform;
  DoorOptions Options;
  DoorState State;
  HotkeyTable SysopKeyTable;
  Multitasker Tasker;

  // The subsystems, in the order they are built: each interface a layer below is given (the
  // waits, the standard output, the keys, the markup's filter, the command runner) comes from a
  // subsystem built before the one it is given to.
  VideoBuffer Video;
  ConsoleEmulator Console;
  StandardOutput Out;
  SignalWatch Signals;
  IdlePoint Wait;
  SysopNotes Notes;
  NodeLock Node;
  BoardConfig Bbs;
  CallerRecord Caller;
  LanguageTexts Language;
  DateTexts Dates;
  DoorLog Log;
  StatusFiles Board;
  TerminalState Terminal;
  CommPort Port;
  CallerNotices Notices;
  StatusLine Status;
  TimeKeeping Time;
  // The heartbeat: the keys of both sides as they come, what a beat runs besides (the hotkeys
  // and status pages, the inactivity timeout, the time-keeping), the page's tone, and the one
  // stream of keys every wait reads.
  KeySources KeySource;
  HotkeyDispatch Hotkeys;
  InactivityTimeout Inactivity;
  PagingTone Tone;
  Heartbeat Beat;
  Input Keys;
  ScreenControl Screen;
  // External programs: the command line taken apart, the program run with the line, the sysop's
  // terminal and the node handed to it, whether it may start, the runner around it, the
  // sysop's shell.
  CommandExpander Expander;
  ProgramHandover Program;
  ProgramPermission Permission;
  ExternalCommands Commands;
  SysopShell DosShell;
  ScreenDisplay Display;
  // The markup: the code sets, the filter that collects the codes for them, the replay.
  BacktickCodes Backticks;
  ControlCodes Controls;
  DataCodes Data;
  MarkupCommands CodeCommands;
  MarkupFilter Markup;
  ScreenReplay Replay;
  OutputDevice Device;
  LineEditor Editor;
  // The sysop's hotkeys, each set bound into SysopKeyTable at module initialisation.
  LineKeys LineHotkeys;
  LockOutKey LockOutHotkey;
  TimeSecurityKeys TimeSecurityHotkeys;
  PagingKeys PagingHotkeys;
  MacroKeys MacroHotkeys;
  SendGuard Sending;

  // The shortcuts door programs use.
  bool LocalMode() const { return Port.LocalMode; }
  ExitInfoRecord& Record() { return Caller.Record; }
  std::uint8_t NodeNumber() const { return Caller.NodeNumber; }
  ShortStr LanguageText(TextNumber n) const { return Language.LanguageText(n); }
  void WriteDoorLog(std::string_view message) { Log.WriteDoorLog(message); }
  ShortStr TodayText() const { return Dates.TodayText(); }
  ShortStr TimeText(bool withSeconds, bool withHundredths = false) const {
    return Dates.TimeText(withSeconds, withHundredths);
  }
  ShortStr FormatDate(std::string_view date, std::uint8_t format) const {
    return Dates.FormatDate(date, format);
  }

  // Starts the framework: board detection, caller record, drop files. Returns at once when
  // called a second time; a start that cannot go on (no usable board, the caller's record or
  // line not to be had) ends the door with its message and kExitStartFailed.
  void DoorStart();

  // Runs a door program and then the shut-down, exactly once, whatever ended it. Returns the
  // exit code: 0, kExitStartFailed for a start that failed, or the number of a run-time
  // failure.
  int Run(const std::function<void()>& program);

  [[noreturn]] void Exit(int code) { EndDoor(code); }

  // DESQview detection; on this platform the colour screen and no multitasker.
  void DetectMultitasker();
  // Gives the rest of the time slice away while waiting; the door's idle point.
  void Idle(std::uint32_t milliseconds) { Wait.Idle(milliseconds); }
  // A plain delay; the door's idle point too.
  void Delay(std::uint32_t milliseconds) { Wait.Delay(milliseconds); }
  // Ends the door when a termination signal has arrived.
  void CheckSignal() { Wait.CheckSignal(); }
  // The sysop's screen brought up to date (at every wait).
  void Present(bool urgent) { Wait.Present(urgent); }

 private:
  void ModuleInitialisation();
  // The caller's record and the language from the drop file and nimb.toml.
  void TakeDropFileBoard();
  // "Command line arguments ignored: ..." once, without the drop file the board came from.
  void LogIgnoredArguments();
  void InstallNotices();
  // The sysop console that clients attach to, for the node now known; a console that cannot
  // be opened ends the door, as another start-up failure does.
  void OpenAttachableConsole();
  // The node's lock, beside the caller's record or the drop file, before anything of the node
  // is read: another door on the node ends this one with exit code 1, nothing touched.
  void LockNode();
  // Runs the shut-down once; answers the number of a run-time failure inside it, or 0.
  int ShutDown(const std::optional<RuntimeFailure>& failure);
  void RunShutDownStep(const std::function<void()>& step, bool& stop);
  // On a board that reads no record back: the caller's chat wish and reason in the system log.
  void LogCallersWish();
  // The failure line in the door log and on stderr.
  void ReportFailure(const RuntimeFailure& failure);

  bool shutDownRan_ = false;
  int shutDownFailure_ = 0;
  // The program ended in a start failure (FailStart).
  bool startFailed_ = false;
};

}  // namespace nimb
