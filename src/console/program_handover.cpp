#include "console/program_handover.h"

#include "board/door_log.h"
#include "board/node_lock.h"
#include "console/command_expander.h"
#include "platform/local_screen.h"
#include "platform/os.h"
#include "terminal/comm_port.h"

namespace nimb {

void ProgramHandover::Run(const ExpandedCommand& expanded) {
  CommPort& port = parts_.line.port;
  // What was written reaches the caller before the line is released, and the sysop before
  // the program takes the terminal.
  if (port.CarrierPresent()) port.WaitOutputDrained();
  if (!expanded.KeepPort) port.DeinitPort();
  parts_.display.Present(parts_.video, true);
  parts_.display.Suspend();
  if (!expanded.argv.empty()) RunWithTheNode(expanded);
  parts_.display.Resume();
  // The port's start-up again: a line that no longer opens ends the door as at start-up.
  OpenCallerLine(parts_.line, LineOpening::kAfterProgram);
}

void ProgramHandover::RunWithTheNode(const ExpandedCommand& expanded) {
  NodeLock& node = parts_.nodeLock;
  const bool held = node.Held();
  node.Release();
  parts_.line.os.RunProgram(expanded.argv, expanded.KeepPort, expanded.environment);
  if (!held) return;
  // Another door that took the node meanwhile keeps it: this one goes on without the lock.
  if (node.TakeBack() != NodeLock::Outcome::kHeld) {
    parts_.line.os.WriteDiagnostic(node.Problem());
    parts_.line.log.WriteDoorLog(node.Problem());
  }
}

}  // namespace nimb
