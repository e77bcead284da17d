// The shut-down: runs once at every end of the door and always writes the caller's record back.
#include <new>

#include "door/door.h"

namespace nimb {

void Door::ReportFailure(const RuntimeFailure& failure) {
  platform.os.WriteDiagnostic("Runtime error " + std::to_string(failure.number()) + " at " +
                              failure.place() + " (" + failure.source() + ")");
  WriteDoorLog("Runtime error " + std::to_string(failure.number()) + " at " + failure.place() +
               " within door, back to the BBS.");
  if (!failure.cause().empty()) Notes.Explain(failure.cause());
}

void Door::RunShutDownStep(const std::function<void()>& step, bool& stop) {
  if (stop) return;
  // A failure inside a step is reported, and its number becomes the exit code when nothing
  // failed before; the remaining steps still run.
  std::optional<RuntimeFailure> failed;
  try {
    step();
  } catch (const DoorExit& end) {
    // An end raised inside a step (a lost carrier during the final flush, say) has been
    // reported where it arose; the shut-down goes on, unless there was no record to write.
    stop = end.noRecordLoaded;
  } catch (const RuntimeFailure& failure) {
    failed = failure;
  } catch (const std::bad_alloc&) {
    failed = RuntimeFailure(kFailureOutOfMemory);
  } catch (const std::exception&) {
    failed = RuntimeFailure(kFailureUnexpected);
  }
  if (!failed) return;
  try {
    ReportFailure(*failed);
  } catch (...) {
    // Reporting never stops the shut-down.
  }
  if (shutDownFailure_ == 0) shutDownFailure_ = failed->number();
}

void Door::LogCallersWish() {
  const ExitInfoRecord& record = Record();
  if (record.WantsChat == 0) {
    WriteDoorLog("Caller wants no chat");
    return;
  }
  WriteDoorLog(("Caller wants a chat: " + record.PageReason.get()).view());
}

int Door::ShutDown(const std::optional<RuntimeFailure>& failure) {
  if (shutDownRan_) return 0;
  shutDownRan_ = true;
  State.HotkeysEnabled = false;
  bool stop = false;
  if (State.DoorStarted) {
    // The status line goes; the board keeps the page the sysop chose last.
    RunShutDownStep(
        [&] {
          const std::uint8_t page = Record().StatusLineMode;
          Status.SetStatusLine(kNoStatusLine);
          Record().StatusLineMode = page;
        },
        stop);
    if (failure && failure->number() > 0) RunShutDownStep([&] { ReportFailure(*failure); }, stop);
    RunShutDownStep(
        [&] {
          if (Port.CarrierPresent()) Port.WaitOutputDrained();
        },
        stop);
    RunShutDownStep(
        [&] {
          if (!LocalMode()) Port.DeinitPort();
        },
        stop);
    // The line is let go: from here on the door's output (a write-back that fails says so) is
    // the sysop's screen's and stderr's alone, and no write looks for a carrier.
    RunShutDownStep([&] { Out.Restore(); }, stop);
    RunShutDownStep([&] { Language.CloseLanguage(); }, stop);
    // A start that failed took no call: the board's record and files stay as the board left
    // them, and no call is logged.
    if (!startFailed_) {
      RunShutDownStep([&] { Caller.WriteExitInfo(); }, stop);
      if (Caller.Synthesized) RunShutDownStep([&] { LogCallersWish(); }, stop);
    }
    if (!startFailed_) RunShutDownStep([&] { Board.ClearUserDoes(); }, stop);
  }
  // The node is free for the next door, whatever ended this one.
  Node.Release();
  RunShutDownStep([&] { platform.speaker.ToneOff(); }, stop);
  RunShutDownStep([&] { platform.os.ChangeDir(Bbs.WorkDir.view()); }, stop);
  Out.Flush();
  Present(true);
  return shutDownFailure_;
}

}  // namespace nimb
