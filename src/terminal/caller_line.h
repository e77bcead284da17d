// Opening the caller's line for the call: at start-up, and again after an external program
// had it.
#pragma once

namespace nimb {

class CallerRecord;
class Clock;
class CommPort;
class TextOutput;

// Opens the port of the drop file's COM number for a remote caller (nothing for a local caller
// or a record without a name), and lets idle waits watch the line; ends the door with the
// driver's message when the port does not answer.
void OpenCallerLine(CommPort& port, const CallerRecord& caller, Clock& clock, TextOutput& out);

}  // namespace nimb
