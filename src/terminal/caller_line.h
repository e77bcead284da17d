// Opening the caller's line for the call: at start-up, and again after an external program
// had it.
#pragma once

namespace nimb {

class BoardConfig;
class CallerRecord;
class Clock;
class CommPort;
class DoorLog;
class Os;
class TextOutput;

// What opening the line uses: the port and the caller's record it is opened for; the clock
// that then watches it; where a line that will not open is reported.
struct CallerLineParts {
  CommPort& port;
  const CallerRecord& caller;
  const BoardConfig& board;
  Clock& clock;
  Os& os;
  TextOutput& out;
  DoorLog& log;
};

// When the line is opened: for the call, or again after a program had it.
enum class LineOpening { kAtStart, kAfterProgram };

// Opens the port of the drop file's COM number for a remote caller (nothing for a local caller
// or a record without a name), and lets idle waits watch the line. When the port does not
// answer, ends the door with the driver's message, followed on stderr and in the board's system
// log by a line that says which setting failed, why, and the fix. At the start that is a start
// failure (kExitStartFailed); after a program the call ends, its record going back, with 0 on a
// RemoteAccess board and 1 on a board that gives only a drop file.
void OpenCallerLine(const CallerLineParts& parts, LineOpening when);

}  // namespace nimb
