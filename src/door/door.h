// The door: one object per run that owns every subsystem's state. Its constructor is the
// framework's module initialisation; DoorStart starts the framework, and Run drives a door
// program to its end and runs the shut-down exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "console/external_command.h"
#include "console/status_line.h"
#include "console/sysop_keys.h"
#include "door/caller_record.h"
#include "door/door_log.h"
#include "door/door_options.h"
#include "door/failures.h"
#include "door/records.h"
#include "door/status_files.h"
#include "door/time_keeping.h"
#include "markup/filter_char.h"
#include "markup/language_texts.h"
#include "markup/screen_display.h"
#include "platform/platform.h"
#include "support/short_str.h"
#include "support/video_buffer.h"
#include "terminal/comm_port.h"
#include "terminal/console_emulator.h"
#include "terminal/input.h"
#include "terminal/line_editor.h"
#include "terminal/output_device.h"
#include "terminal/screen_control.h"
#include "terminal/standard_output.h"
#include "terminal/terminal_state.h"

namespace nimb {

inline constexpr std::uint8_t kBoardRemoteAccess = 0;
inline constexpr std::uint8_t kBoardNone = 2;
inline constexpr int kSysopKeyCount = 151;

using SysopKeyHandler = std::function<void()>;

// What DESQview detection found; on this platform there is never a DESQview.
struct Multitasker {
  std::uint16_t VideoSegment = 0xB800;
  bool DesqviewPresent = false;
  std::uint16_t DesqviewVersion = 0;
};

class Door {
 public:
  explicit Door(Platform& platform);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  Platform& platform;
  DoorOptions Options;

  // Directories, all in DOS form.
  ShortStr DoorDir = ShortStr::WithCapacity(255);
  ShortStr WorkDir = ShortStr::WithCapacity(80);
  ShortStr StartDir = ShortStr::WithCapacity(80);
  ShortStr SystemDir = ShortStr::WithCapacity(255);
  ShortStr ExitInfoPath = ShortStr::WithCapacity(255);

  std::uint8_t BbsDetectState = kBoardNone;
  bool ConfigLoaded = false;
  bool ModemLoaded = false;
  bool DoorStarted = false;
  bool DirectVideo = false;
  bool SnowCheck = false;
  ShortStr ChatStartText;
  ShortStr ChatEndText;
  ShortStr ShellLeaveText;
  ShortStr ShellReturnText;

  SystemConfig Config{};
  ModemConfig Modem{};
  Multitasker Tasker;

  bool HotkeysEnabled = true;
  bool IdleCountingOn = true;
  bool TimeFrozen = false;
  std::array<SysopKeyHandler, kSysopKeyCount> SysopKeyTable;

  VideoBuffer Video;
  ConsoleEmulator Console;
  TerminalState Terminal;
  CommPort Port;
  OutputDevice Device;
  StandardOutput Out;
  ScreenControl Screen;
  CallerRecord Caller;
  DoorLog Log;
  LanguageTexts Language;
  Input Keys;
  TimeKeeping Time;
  StatusLine Status;
  StatusFiles Board;
  LineEditor Editor;
  MarkupFilter Markup;
  ScreenDisplay Display;
  SysopKeys Hotkeys;
  ExternalCommands Commands;

  // Filled in by the subsystems that own them: the status line redrawn in a page (a restored
  // full screen), and a wait for Enter from either side (a node message's Ctrl-A).
  std::function<void(std::uint8_t page)> RedrawStatusLine;
  std::function<void()> WaitForEnter;

  // The shortcuts every subsystem uses.
  bool LocalMode() const { return Port.LocalMode; }
  ExitInfoRecord& Record() { return Caller.Record; }
  std::uint8_t NodeNumber() const { return Caller.NodeNumber; }
  ShortStr LanguageText(std::uint16_t n) const { return Language.LanguageText(n); }
  void WriteDoorLog(std::string_view message) { Log.WriteDoorLog(message); }

  // Starts the framework: board detection, caller record, drop files. Returns at once when
  // called a second time; ends the door when no usable board is found.
  void DoorStart();

  // Runs a door program and then the shut-down, exactly once, whatever ended it. Returns the
  // exit code: 0, or the number of a run-time failure.
  int Run(const std::function<void()>& program);

  [[noreturn]] void Exit(int code) { throw DoorExit{code}; }

  // DESQview detection; on this platform the colour screen and no multitasker.
  void DetectMultitasker();
  // Gives the rest of the time slice away while waiting; the door's idle point.
  void Idle(std::uint32_t milliseconds);
  // A plain delay; the door's idle point too.
  void Delay(std::uint32_t milliseconds);
  // Ends the door when a termination signal has arrived.
  void CheckSignal();

  // Date and time texts from the clock.
  ShortStr TodayText();
  ShortStr TimeText(bool withSeconds, bool withHundredths = false);
  // FormatDate with the caller's preference and the language's month names.
  ShortStr FormatDate(std::string_view date, std::uint8_t format);

  // The sysop's screen brought up to date (at every wait).
  void Present(bool urgent);

  // Puts s straight into the video buffer at a 0-based cell in the current colour, without
  // moving the cursor or sending anything to the caller; never past the end of the row. A row
  // below the screen is run-time failure 255.
  void WriteAt(std::uint8_t column, std::uint8_t row, std::string_view s,
               std::source_location where = std::source_location::current());

 private:
  void ModuleInitialisation();
  void DetectBoard();
  void LoadConfiguration();
  bool ReadImage(std::string_view first, std::string_view second, std::uint8_t* image,
                 std::size_t size);
  void OpenCallerLine();
  void ShutDown(const std::optional<RuntimeFailure>& failure);
  void RunShutDownStep(const std::function<void()>& step, bool& stop);

  bool shutDownRan_ = false;
  bool signalActedOn_ = false;
};

}  // namespace nimb
