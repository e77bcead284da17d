#include "door/door.h"

#include <algorithm>
#include <csignal>
#include <new>

#include "support/dates.h"
#include "support/dos_path.h"
#include "support/text.h"

namespace nimb {

namespace {

// Run-time failure numbers for what escapes as a C++ exception.
constexpr int kFailureOutOfMemory = 203;
constexpr int kFailureUnexpected = 217;
constexpr int kFailureBadRow = 255;

}  // namespace

Door::Door(Platform& p)
    : platform(p),
      Console(Video, p.screen),
      Port(p.serial, p.os, [this](std::uint32_t ms) { Delay(ms); }),
      Device(*this),
      Out(Console, p.os),
      Screen(*this),
      Caller(*this),
      Log(*this),
      Language(*this),
      Keys(*this),
      Time(*this),
      Status(*this),
      Board(*this),
      Editor(*this),
      Markup(*this),
      Display(*this),
      Hotkeys(*this),
      Commands(*this) {
  // The output device polls after every chunk and looks for a stop key before each byte.
  Device.AfterChunk = [this] { Keys.InputPoll(); };
  Device.PollStopKey = [this] { Keys.PollStopKey(); };
  RedrawStatusLine = [this](std::uint8_t page) {
    Status.SetStatusLine(static_cast<std::uint8_t>(page + 10));
  };
  WaitForEnter = [this] { Keys.WaitForKey("\r"); };
  ModuleInitialisation();
}

void Door::ModuleInitialisation() {
  Os& os = platform.os;
  if (auto doorDir = os.GetEnv("NIMB_DOORDIR"); doorDir && !doorDir->empty()) {
    DoorDir = WithBackslash(ExpandPath(os.DosForm(*doorDir), os.CurrentDir()));
  } else {
    DoorDir = DirectoryOf(ExpandPath(os.ProgramPath(), os.CurrentDir()));
  }
  WorkDir = os.CurrentDir();
  StartDir = WithBackslash(WorkDir);
  for (auto& handler : SysopKeyTable) handler = nullptr;
  HotkeysEnabled = true;
  IdleCountingOn = true;
  TimeFrozen = false;
  Caller.ComPortNumber = 0;
  Caller.NodeNumber = 1;
  DetectMultitasker();
  Hotkeys.Bind();
}

void Door::DetectMultitasker() {
  // No DESQview here: the colour screen's buffer and nothing to give time slices to.
  Tasker = Multitasker{};
}

int Door::Run(const std::function<void()>& program) {
  std::optional<RuntimeFailure> failure;
  int code = 0;
  try {
    program();
  } catch (const DoorExit& end) {
    code = end.code;
  } catch (const RuntimeFailure& raised) {
    failure = raised;
  } catch (const std::bad_alloc&) {
    failure = RuntimeFailure(kFailureOutOfMemory);
  } catch (const std::exception&) {
    failure = RuntimeFailure(kFailureUnexpected);
  }
  if (failure) code = failure->number();
  // A signal that came while the program had no wait to notice it is still reported.
  try {
    CheckSignal();
  } catch (const DoorExit&) {
  }
  ShutDown(failure);
  return code;
}

void Door::CheckSignal() {
  static_assert(SIGHUP != 0);
  const int signal = platform.os.PendingSignal();
  if (signal == 0 || signalActedOn_) return;
  signalActedOn_ = true;
  if (signal == SIGHUP) WriteDoorLog("Carrier lost.");
  Exit(0);
}

void Door::Present(bool urgent) {
  platform.screen.Present(Video, urgent);
}

void Door::Idle(std::uint32_t milliseconds) {
  CheckSignal();
  Present(true);
  Port.Flush();
  platform.clock.Idle(milliseconds);
  platform.serial.Refresh();
  CheckSignal();
}

void Door::Delay(std::uint32_t milliseconds) {
  Present(true);
  Port.Flush();
  platform.clock.Delay(milliseconds);
  CheckSignal();
}

void Door::WriteAt(std::uint8_t column, std::uint8_t row, std::string_view s,
                   std::source_location where) {
  if (row >= kScreenRows) throw RuntimeFailure(kFailureBadRow, where);
  if (column >= kScreenColumns) return;
  const std::size_t room = static_cast<std::size_t>(kScreenColumns - column);
  s = s.substr(0, std::min(s.size(), room));
  for (std::size_t i = 0; i < s.size(); ++i) {
    Video.At(column + static_cast<int>(i), row) =
        Cell{static_cast<std::uint8_t>(s[i]), Console.TextAttr};
  }
  Video.Touch();
}

ShortStr Door::TodayText() {
  return nimb::TodayText(platform.clock.Now());
}

ShortStr Door::TimeText(bool withSeconds, bool withHundredths) {
  return nimb::TimeText(platform.clock.Now(), withSeconds, withHundredths);
}

ShortStr Door::FormatDate(std::string_view date, std::uint8_t format) {
  return nimb::FormatDate(date, format, Record().DateFormat, [this](int month) {
    return LanguageText(static_cast<std::uint16_t>(383 + month));
  });
}

}  // namespace nimb
